/*
 * Decides whether statistics may be posted and composes the two requests. IsPostMetricsDisabled
 * reads the user's settings file through ReadEngineFile, PostSettings combines that with the
 * "postmetrics" setting, and PostExitStatistics attaches the metrics file to the game's
 * identifying settings; the TSimpleHttp operations here discard their arguments, so nothing leaves
 * the process.
 */
#include "core/app/Statistics.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "core/foundation/Settings.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/XmlDocument.h"

namespace VK50 {

namespace {

// Only this many leading bytes of the metrics file are attached; the rest is dropped.
constexpr int kMaxExitDataBytes = 65536;

TString Host() { return GetSetting("site", kDefaultStatisticsHost); }

// At most limit bytes of an engine file; false when it does not open.
bool ReadEngineFile(const char* name, int limit, std::string& bytes) {
  TFile file;
  if (!file.Open(name, 0)) return false;
  const int length = file.GetLength();
  // An empty file counts as opened with no bytes, and callers treat that like a missing one.
  if (length <= 0) return true;
  bytes.resize(static_cast<std::size_t>(length < limit ? length : limit));
  // Shrinks to the count Read returned, so a short read leaves no zero padding.
  bytes.resize(file.Read(bytes.data(), static_cast<unsigned>(bytes.size())));
  return true;
}

}  // namespace

void TSimpleHttp::SetAddress(const TString&) {}
void TSimpleHttp::AddField(const TString&, const TString&) {}
bool TSimpleHttp::FetchTo(const TString&) { return false; }

bool IsPostMetricsDisabled() {
  std::string bytes;
  if (!ReadEngineFile("user:postsettings.xml", static_cast<int>(kMaxXmlDocumentBytes), bytes) || bytes.empty())
    return false;
  std::unique_ptr<TiXmlDocument> document = ParseXmlDocument(bytes.data(), bytes.size(), "postsettings.xml");
  if (!document) return false;
  const TiXmlElement* disable = document->RootElement()->FirstChildElement("disablepostmetrics");
  const char* until = disable ? disable->Attribute("until") : nullptr;
  if (until == nullptr) return false;
  // A non-numeric or zero "until" parses to 0 and leaves posting on; a negative one disables it
  // with no end.
  const long date = std::strtol(until, nullptr, 10);
  if (date == 0) return false;
  if (date < 0) return true;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Today as one number, year times 10000 plus month times 100 plus day, so numeric order is day
  // order; on the day named by "until" posting is enabled again.
  const long today = (local.tm_year + 1900L) * 10000 + (local.tm_mon + 1L) * 100 + local.tm_mday;
  return today < date;
}

bool PostSettings(bool issue) {
  if (!GetSettingBool("postmetrics")) return false;
  if (IsPostMetricsDisabled()) return false;
  // Without issue this only answers the query, and the constructor registers the metrics handler
  // on it.
  if (!issue) return true;
  const TString parameter =
      GetSetting("postsettingsparam", TString::Printf("?game=%s", GetSetting("gamename", "").Data()));
  TSimpleHttp request;
  request.SetAddress(TString::Printf("http://%s/servlet/postSettings%s", Host().Data(), parameter.Data()));
  request.FetchTo("user:postsettings.xml");
  // The check runs again, as the fetch is meant to replace the settings file.
  return !IsPostMetricsDisabled();
}

void PostExitStatistics() {
  std::string data;
  if (!ReadEngineFile("user:metrics.txt", kMaxExitDataBytes, data) || data.empty()) return;
  const TString fields[5][2] = {
      {"game", GetSetting("qvgamehandle", "")},
      {"game_version", GetSetting("version", "")},
      {"game_variant", "windows"},
      {"portalname", GetSetting("portalname", "")},
      {"guid", GetSetting("postmetricsid", GetSetting("computerid", ""))},
  };
  Log(TString::Printf("PostMetrics{ game = '%s', game_version = '%s', game_variant = '%s', portalname = '%s', "
                      "guid = '%s' }",
                      fields[0][1].Data(), fields[1][1].Data(), fields[2][1].Data(), fields[3][1].Data(),
                      fields[4][1].Data()));
  TSimpleHttp request;
  request.SetAddress(TString::Printf("http://%s/servlet/exitStats", Host().Data()));
  for (const auto& field : fields) request.AddField(field[0], field[1]);
  request.AddField("game_data", TString(data.data(), static_cast<int>(data.size())));
}

}  // namespace VK50
