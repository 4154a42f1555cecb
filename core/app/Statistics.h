// Statistics requests: whether posting to the statistics service is enabled
// (the setting "postmetrics", unless "user:postsettings.xml" disables it),
// the settings request at shutdown and the exit-statistics request carrying
// "user:metrics.txt". The transport is a stub: requests are composed and
// handed over, nothing is sent; the exit request leaves one log line.
//
// Rules: main thread only; missing files and settings give empty values.
#pragma once

#include "core/foundation/TString.h"

namespace VK50 {

// Used when the setting "site" is absent.
inline constexpr const char* kDefaultStatisticsHost = "stats.lanternworks.invalid";

// The request object. Its operations take their arguments and send nothing;
// a real transport would go behind the same three.
class TSimpleHttp {
 public:
  virtual ~TSimpleHttp() = default;
  void SetAddress(const TString& address);
  void AddField(const TString& name, const TString& value);
  // Fetches the address into an engine file; false, as nothing is fetched.
  bool FetchTo(const TString& engineFile);

 private:
  TString mAddress;
  TString mFields;
  TString mBoundary;
  TString mAnswer;
  TString mTarget;
};

// "user:postsettings.xml" has "disablepostmetrics" with "until" negative, or
// a date (YYYYMMDD) later than today.
bool IsPostMetricsDisabled();
// Whether posting is enabled; with issue, also composes the settings request.
bool PostSettings(bool issue);
// Composes the exit-statistics request from "user:metrics.txt" and logs it.
void PostExitStatistics();

}  // namespace VK50
