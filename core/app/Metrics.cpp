/*
 * Keeps play-time metrics and writes them as comma-separated rows. TMetricsLog tracks total play
 * time (a count read from the time file plus the time since construction), named timers and the
 * last text of each state key. Once output is enabled, it appends rows to a file under the data
 * folder. TMetricsGameStateHandler takes key/value state calls: begin-/end- keys declare blocks of
 * values, and other keys set paths or feed the log. Each call first writes the elapsed-time blocks
 * whose minute has come. Finish writes the remaining due blocks, saves the play time and appends
 * the computer specs, once.
 */
#include "core/app/Metrics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/foundation/Settings.h"
#include "core/foundation/TFile.h"
#include "core/foundation/WholeFile.h"
#include "core/foundation/PlatformTime.h"
#include "core/foundation/XmlDocument.h"
#include "platform/win32.h"

namespace VK50 {

namespace {

int Now() { return static_cast<int>(GetPlatformTime()); }

// Sums and differences of times wrap like the 32-bit platform time instead
// of overflowing (a "time.dat" or an "elapsed-time" value may hold anything).
int Add(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
int Sub(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)); }

bool StartsWith(const TString& text, const char* prefix) {
  return std::strncmp(text.Data(), prefix, std::strlen(prefix)) == 0;
}

// The text from a byte offset on; empty when the text is shorter.
TString From(const TString& text, int offset) {
  return text.ByteLength() > offset ? TString(text.Data() + offset) : TString();
}

// Through the platform's file call, which opens only regular files: a FIFO
// at one of these names must not block the game.
std::FILE* OpenPlainFile(const TString& path, const char16_t* mode) {
  return _wfopen(Utf8ToWide(path).c_str(), mode);
}

// Reads a whole plain file up to the XML size cap; false when it does not open or is larger.
bool ReadPlainFile(const char* path, std::string& bytes) {
  std::FILE* file = OpenPlainFile(path, u"rb");
  if (file == nullptr) return false;
  char chunk[4096];
  std::size_t got = 0;
  bool ok = true;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    // The check comes before appending, so a file of exactly kMaxXmlDocumentBytes is read and one
    // byte more fails.
    if (bytes.size() + got > kMaxXmlDocumentBytes) {
      ok = false;
      break;
    }
    bytes.append(chunk, got);
  }
  std::fclose(file);
  return ok;
}

}  // namespace

// Play time of this run counts from construction; GetTotalPlayTime adds it to mAccumulated.
TMetricsLog::TMetricsLog() : mStartOffset(Now()) {}

int TMetricsLog::GetTotalPlayTime() const { return Add(mAccumulated, Sub(Now(), mStartOffset)); }

int TMetricsLog::GetTimerValue(const TString& name, bool& known) const {
  auto timer = mTimers.find(name);
  known = timer != mTimers.end();
  if (!known) return 0;
  // A negative value is a running timer stored as its elapsed time minus its start time, so adding
  // now gives the elapsed ms: started at 0 when now is 5000, it holds -5000 and reads 3000 at
  // 8000.
  return timer->second < 0 ? Add(timer->second, Now()) : timer->second;
}

void TMetricsLog::RecordState(const TString& key, const TString& value) {
  const int now = Now();
  if (StartsWith(key, "elapsed-time")) {
    // Sets the named timer directly: for "elapsed-time-level" the name from byte 13 is "level",
    // and the value is taken as stopped milliseconds.
    mTimers[From(key, 13)] = std::atoi(value.Data());
  } else {
    int& t = mTimers[key];
    // "0" stops a running timer, freezing its elapsed time; a stopped one stays as it is.
    if (value == "0") {
      if (t < 0) t = Add(t, now);
    } else if (StartsWith(value, "restart")) {
      t = Sub(0, now);
    } else if (t >= 0) {
      t = Sub(t, now);
    }
  }
  // The text is kept for every key, timer keys included.
  mStateTexts[key] = value;
}

TString TMetricsLog::GetStateText(const TString& key) const {
  auto text = mStateTexts.find(key);
  return text == mStateTexts.end() ? TString() : text->second;
}

void TMetricsLog::SetDataFolder(const TString& folder) {
  mDataFolder = folder;
  // Either setter order gives folder + "/" + name, because each rebuilds the path from the other's
  // current part.
  mOutputPath = folder + mOutputName;
  mTimeFile = folder + "/time.dat";
}

void TMetricsLog::SetOutputName(const TString& name) {
  // "log.csv" becomes "/log.csv"; a name already starting with "/" is kept.
  mOutputName = StartsWith(name, "/") ? name : TString("/") + name;
  mOutputPath = mDataFolder + mOutputName;
}

void TMetricsLog::ReadTimeFile() {
  std::FILE* file = OpenPlainFile(mTimeFile, u"rb");
  if (file == nullptr) return;
  unsigned char b[4];
  // Four little-endian bytes; a shorter file leaves mAccumulated unchanged.
  if (std::fread(b, 1, 4, file) == 4)
    mAccumulated = static_cast<int>(static_cast<unsigned>(b[0]) | static_cast<unsigned>(b[1]) << 8 |
                                    static_cast<unsigned>(b[2]) << 16 | static_cast<unsigned>(b[3]) << 24);
  std::fclose(file);
}

void TMetricsLog::WriteTimeFile() const {
  if (!mTimeFile.HasText()) return;
  // Saves accumulated plus this run's time, in the same little-endian form that ReadTimeFile
  // reads.
  const unsigned total = static_cast<unsigned>(GetTotalPlayTime());
  const unsigned char b[4] = {static_cast<unsigned char>(total), static_cast<unsigned char>(total >> 8),
                              static_cast<unsigned char>(total >> 16), static_cast<unsigned char>(total >> 24)};
  WriteWholeFile(mTimeFile, b, sizeof b, "Metrics");
}

void TMetricsLog::AppendRow(const TString& name, const std::vector<TString>& fields) const {
  if (!mOutputEnabled) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  TString row = name;
  // Row layout: name, day.month.year, hour:minute:second, total play seconds, then each field,
  // ended by CRLF.
  row.Append(TString::Printf(",%02d.%02d.%04d,%02d:%02d:%02d,%d", local.tm_mday, local.tm_mon + 1,
                             local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                             GetTotalPlayTime() / 1000));
  for (const TString& field : fields) {
    row.Append(",");
    row.Append(FormatMetricsField(field));
  }
  row.Append("\r\n");
  // Appended through the file layer, which refuses a link at the name and
  // logs why.
  TFile file;
  if (!file.OpenResolved(mOutputPath, 2)) return;
  file.Write(row.Data(), static_cast<unsigned>(row.ByteLength()));
}

TString FormatMetricsField(const TString& text) {
  std::string out;
  bool comma = false;
  for (const char* c = text.Data(); *c != '\0'; ++c) {
    // Quotes are doubled; the result is quoted unless it starts with a digit and has no comma: 5
    // stays 5, 1,2 becomes "1,2", a"b becomes "a""b", and an empty text becomes "".
    if (*c == '"') out += '"';
    if (*c == ',') comma = true;
    out += *c;
  }
  const char first = text.Data()[0];
  if (first >= '0' && first <= '9' && !comma) return TString(out.c_str());
  return TString(("\"" + out + "\"").c_str());
}

TString TStatusValue::GetText(const TMetricsLog& log) const { return log.GetStateText(GetName()); }

TString TElapsedTimeValue::GetText(const TMetricsLog& log) const {
  bool known = false;
  const int ms = log.GetTimerValue(GetName(), known);
  // Whole seconds by integer division; an unknown timer gives "0".
  return known ? TString::Printf("%d", ms / 1000) : TString("0");
}

TString TConstValue::GetText(const TMetricsLog&) const { return GetName(); }

TMetricsGameStateHandler::~TMetricsGameStateHandler() = default;

void TMetricsGameStateHandler::Finish() {
  // Runs once; later calls return at once.
  if (mFinishedWriting) return;
  mFinishedWriting = true;
  // Due elapsed blocks are written before the time file and the specs rows.
  CheckElapsedBlocks();
  mLog.WriteTimeFile();
  AppendComputerSpecs();
  mCurrentBlock = nullptr;
  mStatusBlock.reset();
  mSessionBlocks.clear();
  mElapsedBlocks.clear();
}

void TMetricsGameStateHandler::CheckElapsedBlocks() {
  while (mLog.IsOutputEnabled() && !mElapsedBlocks.empty()) {
    auto first = mElapsedBlocks.begin();
    // Stops at the first block whose minute total play time has not reached: at 125000 ms (minute
    // 2), a block for minute 3 waits.
    if (mLog.GetTotalPlayTime() / 60000 < first->first) return;
    // A block still being declared is written as far as it goes.
    if (mCurrentBlock == &first->second) {
      // Parsing skips the rest of this block's commands up to its end key.
      mCurrentBlock = nullptr;
      mParseState = kSkipping;
    }
    WriteBlock(first->second, mLog);
    mElapsedBlocks.erase(first);
  }
}

void TMetricsGameStateHandler::ReportError(const TString& message) {
  mLog.AppendRow("TFirstPeekHandlerError", {message});
}

// While idle, only begin- keys are consumed and anything else returns false for SetState. Inside a
// block, every key is consumed: end- closes it, the add- keys add values, and other keys are
// dropped.
bool TMetricsGameStateHandler::ParseBlockCommand(const TString& key, const TString& value) {
  if (mParseState == kIdle) {
    if (key == "begin-status") {
      mParseState = kStatus;
      mStatusBlock = std::make_unique<TStatusBlock>();
      mStatusBlock->name = value;
      mCurrentBlock = mStatusBlock.get();
      return true;
    }
    if (key == "begin-session") {
      mParseState = kSession;
      // A repeated session name reuses its block, so values accumulate.
      mCurrentBlock = &mSessionBlocks[value];
      mCurrentBlock->name = value;
      return true;
    }
    if (StartsWith(key, "begin-elapsed")) {
      // "begin-elapsed" is 13 bytes, so "begin-elapsed-5" gives 5; text that is not a number gives
      // 0.
      const int minutes = std::atoi(From(key, 14).Data());
      if (minutes == 0) {
        ReportError(TString("Incorrect time value in: ") + key);
        // The block has nowhere to go: its commands are skipped up to its end.
        mParseState = kSkipping;
        mCurrentBlock = &mSkipBlock;
        return true;
      }
      // A minute already reached in earlier play is skipped: with 600000 ms accumulated, minute 10
      // is skipped and minute 11 is kept.
      if (mLog.GetAccumulated() / 60000 < minutes) {
        mParseState = kElapsed;
        mCurrentBlock = &mElapsedBlocks[minutes];
        mCurrentBlock->name = value;
      } else {
        mParseState = kSkipping;
        mCurrentBlock = &mSkipBlock;
      }
      return true;
    }
    return false;
  }
  if (StartsWith(key, "end-")) {
    // Status blocks are written at their end; session blocks wait for SetFinished and elapsed
    // blocks for their minute.
    if (mParseState == kStatus && mStatusBlock) {
      WriteBlock(*mStatusBlock, mLog);
      mStatusBlock.reset();
    }
    mCurrentBlock = nullptr;
    mParseState = kIdle;
    return true;
  }
  if (mParseState == kSkipping || mCurrentBlock == nullptr) return true;
  if (key == "add-state")
    mCurrentBlock->AddValue(std::make_shared<TStatusValue>(value));
  else if (key == "add-timer")
    mCurrentBlock->AddValue(std::make_shared<TElapsedTimeValue>(value));
  else if (key == "add-value")
    mCurrentBlock->AddValue(std::make_shared<TConstValue>(value));
  return true;
}

// Answers true only for block commands; path keys and recorded states answer false.
bool TMetricsGameStateHandler::SetState(const TString& key, const TString& value) {
  CheckElapsedBlocks();
  if (ParseBlockCommand(key, value)) return true;
  if (key == "commondatadir") return false;
  if (key == "userdatadir") {
    mLog.SetDataFolder(value);
    SetSetting("collectspecs", value);
    mLog.ReadTimeFile();
    mLog.EnableOutput();
    return false;
  }
  if (key == "outputfile") {
    mLog.SetOutputName(value);
    // Each path change rereads the time file and enables output.
    mLog.ReadTimeFile();
    mLog.EnableOutput();
    return false;
  }
  mLog.RecordState(key, value);
  return false;
}

TString TMetricsGameStateHandler::GetState(const TString& key, const TString& value) {
  CheckElapsedBlocks();
  if (!StartsWith(key, "elapsed-time")) return value;
  bool known = false;
  // The timer's milliseconds, right-aligned in 12 characters; an unknown timer gives 0.
  return TString::Printf("%12d", mLog.GetTimerValue(From(key, 13), known));
}

bool TMetricsGameStateHandler::QueryRestartMode() {
  CheckElapsedBlocks();
  return false;
}

bool TMetricsGameStateHandler::QueryJumpToMenu() {
  CheckElapsedBlocks();
  return false;
}

bool TMetricsGameStateHandler::QueryMuteGame() {
  CheckElapsedBlocks();
  return false;
}

bool TMetricsGameStateHandler::QueryFurther() {
  CheckElapsedBlocks();
  return false;
}

void TMetricsGameStateHandler::SetFinished() {
  // Session blocks are written before the base handler finishes.
  for (const auto& [name, block] : mSessionBlocks) WriteBlock(block, mLog);
  TGameStateHandler::SetFinished();
}

void TMetricsGameStateHandler::AppendComputerSpecs() {
  // Fires the getspecs setting, then reads the file named by the specs setting. No name, a file
  // that fails to read, or XML that does not parse writes nothing.
  SetSetting("getspecs", mLog.GetDataFolder());
  const TString specs = GetSetting("specs", "");
  if (!specs.HasText()) return;
  std::string bytes;
  if (!ReadPlainFile(specs.Data(), bytes)) return;
  std::unique_ptr<TiXmlDocument> document = ParseXmlDocument(bytes.data(), bytes.size(), "specs");
  if (!document) return;
  std::vector<TString> names;
  std::vector<TString> texts;
  // Each child element of the root gives one column, so the names row and the texts row line up.
  for (const TiXmlElement* e = document->RootElement()->FirstChildElement(); e != nullptr;
       e = e->NextSiblingElement()) {
    names.push_back(e->Value());
    texts.push_back(e->GetText() ? e->GetText() : "");
  }
  mLog.AppendRow("ComputerSpecFields", names);
  mLog.AppendRow("ComputerSpecs", texts);
}

void TFirstPeekHandler::WriteBlock(const TStatusBlock& block, TMetricsLog& log) {
  std::vector<TString> fields;
  // Fields follow the block's values in the order they were added.
  for (const auto& value : block.values) fields.push_back(value->GetText(log));
  log.AppendRow(block.name, fields);
}

}  // namespace VK50
