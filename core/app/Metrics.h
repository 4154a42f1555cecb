// The metrics layer: a game-state handler that reads a small command language
// out of state changes ("begin-status", "begin-session", "begin-elapsed(N)",
// "add-state", "add-timer", "add-value", "end-..."), keeps the last text and
// a timer per plain state key, accumulates play time across runs in
// "time.dat" and appends comma-separated rows to "metrics.txt" in the folder
// given by the state "userdatadir" (or the file given by "outputfile").
//
// Rules:
// - Without a data folder or output file nothing is written; blocks, texts
//   and timers are still kept.
// - Files are plain system paths opened with the C library; one that cannot
//   be opened is skipped without a message.
// - Times come from the platform time (PlatformTime.h), in milliseconds.
// - Main thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/foundation/TGameState.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TMetricsLog {
 public:
  TMetricsLog();

  // accumulated + time since the log was created, in ms.
  int GetTotalPlayTime() const;
  // A timer in ms, a running one measured up to now; 0 when unknown.
  int GetTimerValue(const TString& name, bool& known) const;
  // The timer rule for a plain state change, then the text is stored.
  void RecordState(const TString& key, const TString& value);
  // The last text of a state key; empty when never set.
  TString GetStateText(const TString& key) const;

  // The data folder; output goes to folder + output name.
  void SetDataFolder(const TString& folder);
  // "/" is put in front unless the name starts with one.
  void SetOutputName(const TString& name);
  // Reads "time.dat" into the accumulated time; a missing or short file changes nothing.
  void ReadTimeFile();
  void WriteTimeFile() const;
  // Appends a row named `name` with the time stamp and the fields; nothing
  // when output is not enabled or the file does not open.
  void AppendRow(const TString& name, const std::vector<TString>& fields) const;

  int GetAccumulated() const { return mAccumulated; }
  const TString& GetDataFolder() const { return mDataFolder; }
  bool IsOutputEnabled() const { return mOutputEnabled; }
  void EnableOutput() { mOutputEnabled = true; }

 private:
  std::map<TString, TString> mStateTexts;
  std::map<TString, int> mTimers;
  int mStartOffset = 0;
  int mAccumulated = 0;
  TString mDataFolder;
  TString mOutputName = "/metrics.txt";
  TString mOutputPath;
  TString mTimeFile;
  bool mOutputEnabled = false;
};

// A row field: the text with every double quote doubled, bare when it begins
// with a decimal digit and holds no comma, else in double quotes.
TString FormatMetricsField(const TString& text);

class TGameStateValue {
 public:
  explicit TGameStateValue(const TString& name) : mName(name) {}
  virtual ~TGameStateValue() = default;
  virtual TString GetText(const TMetricsLog& log) const = 0;
  const TString& GetName() const { return mName; }

 private:
  TString mName;
};

// "add-state": the last text of the state named.
class TStatusValue : public TGameStateValue {
 public:
  using TGameStateValue::TGameStateValue;
  TString GetText(const TMetricsLog& log) const override;
};

// "add-timer": the timer named, in whole seconds.
class TElapsedTimeValue : public TGameStateValue {
 public:
  using TGameStateValue::TGameStateValue;
  TString GetText(const TMetricsLog& log) const override;
};

// "add-value": the declared text itself.
class TConstValue : public TGameStateValue {
 public:
  using TGameStateValue::TGameStateValue;
  TString GetText(const TMetricsLog& log) const override;
};

struct TStatusBlock {
  TString name;
  std::vector<std::shared_ptr<TGameStateValue>> values;
  void AddValue(std::shared_ptr<TGameStateValue> value) { values.push_back(std::move(value)); }
};

class TMetricsGameStateHandler : public TGameStateHandler {
 public:
  TMetricsGameStateHandler() = default;
  // Runs the elapsed-block check, writes "time.dat", appends the computer
  // hardware rows.
  ~TMetricsGameStateHandler() override;

  bool SetState(const TString& key, const TString& value) override;
  TString GetState(const TString& key, const TString& value) override;
  bool QueryRestartMode() override;
  bool QueryJumpToMenu() override;
  bool QueryMuteGame() override;
  bool QueryFurther() override;
  // Writes every session block, in name order.
  void SetFinished() override;

  virtual void WriteBlock(const TStatusBlock& block, TMetricsLog& log) = 0;

  const TMetricsLog& GetLog() const { return mLog; }

 protected:
  // Must be called by the most derived destructor, while WriteBlock still
  // reaches it.
  void Finish();

 private:
  enum { kIdle = 0, kSession = 1, kStatus = 2, kElapsed = 3, kSkipping = 4 };

  bool ParseBlockCommand(const TString& key, const TString& value);
  void CheckElapsedBlocks();
  void ReportError(const TString& message);
  void AppendComputerSpecs();

  TMetricsLog mLog;
  int mParseState = kIdle;
  TStatusBlock* mCurrentBlock = nullptr;
  std::unique_ptr<TStatusBlock> mStatusBlock;
  std::map<TString, TStatusBlock> mSessionBlocks;
  std::map<int, TStatusBlock> mElapsedBlocks;
  TStatusBlock mSkipBlock;
  bool mFinishedWriting = false;
};

class TFirstPeekHandler : public TMetricsGameStateHandler {
 public:
  ~TFirstPeekHandler() override { Finish(); }
  void WriteBlock(const TStatusBlock& block, TMetricsLog& log) override;
};

}  // namespace VK50
