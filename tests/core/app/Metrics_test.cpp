/*
 * Tests TFirstPeekHandler, which takes game-state changes through SetState, gathers status,
 * elapsed and session blocks into comma-separated rows, and writes them under the user data folder
 * once "userdatadir" is set. A command answers true when the handler consumes it: outside a block,
 * plain states answer false. Play time carries over between runs in time.dat as four bytes. Each
 * test gets a fresh handler, and time stamps in the rows are masked so the rows can be compared
 * exactly.
 */
#include "core/app/Metrics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppTestFolder.h"
#include "core/foundation/Settings.h"

using namespace VK50;

namespace {

// The text with every time stamp ",DD.MM.YYYY,HH:MM:SS,seconds" shown as ",<t>".
std::string HideStamps(const std::string& text) {
  // In the shape each '9' matches any digit and every other character matches itself.
  static const char kShape[] = ",99.99.9999,99:99:99,";
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 0;
    // n counts how far the shape matches from i, stopping at the shape's end or the text's end.
    while (kShape[n] != '\0' && i + n < text.size() &&
           (kShape[n] == '9' ? (text[i + n] >= '0' && text[i + n] <= '9') : text[i + n] == kShape[n]))
      ++n;
    // A partial match, including one cut off by the end of the text, copies a single character and
    // tries again one place on.
    if (kShape[n] != '\0') {
      out += text[i++];
      continue;
    }
    // Skips the date and time, then the seconds digits; ",99.99.9999,99:99:99,42,x" becomes
    // ",<t>,x", keeping the comma after the seconds.
    i += n;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    out += ",<t>";
  }
  return out;
}

class Metrics : public AppTestFolder {
 protected:
  // The handler is reset before the base teardown so that anything it writes when destroyed lands
  // before the folder is torn down.
  void SetUp() override {
    AppTestFolder::SetUp();
    mHandler = std::make_unique<TFirstPeekHandler>();
  }
  void TearDown() override {
    mHandler.reset();
    AppTestFolder::TearDown();
  }

  // Sends the changes in order; answers whether each was consumed, as "1"/"0".
  std::string Send(std::initializer_list<std::pair<const char*, const char*>> changes) {
    std::string consumed;
    for (const auto& [key, value] : changes) consumed += mHandler->SetState(key, value) ? '1' : '0';
    return consumed;
  }
  void StartOutput() { mHandler->SetState("userdatadir", Path("user").c_str()); }
  // The metrics rows with each time stamp "DD.MM.YYYY,HH:MM:SS,seconds" shown as "<t>".
  std::string Rows() { return HideStamps(Read("user/metrics.txt")); }
  void WriteTimeFile(int ms) {
    // The low byte comes first, the layout the play-time test reads back from time.dat.
    const char b[4] = {static_cast<char>(ms), static_cast<char>(ms >> 8), static_cast<char>(ms >> 16),
                       static_cast<char>(ms >> 24)};
    Write("user/time.dat", std::string(b, 4));
  }

  std::unique_ptr<TFirstPeekHandler> mHandler;
};

TEST_F(Metrics, StatusBlockRowQuotesFieldsAsTheFormatSays) {
  StartOutput();
  EXPECT_EQ(GetSetting("collectspecs", ""), Path("user").c_str());
  // These are stored but not consumed, since no block is open.
  EXPECT_EQ(Send({{"price", "1,5"}, {"count", "42"}, {"quote", "say \"hi\""}, {"lead", "7\"x"}}), "0000");
  EXPECT_EQ(Send({{"begin-status", "Row"},
                  {"add-state", "price"},
                  {"add-state", "count"},
                  {"add-state", "quote"},
                  {"add-state", "lead"},
                  {"add-state", "never"},
                  {"add-value", "constant"},
                  {"add-timer", "unknown"},
                  {"whatever", "x"},
                  {"end-status", ""}}),
            "1111111111");
  // Per the row, "1,5" and text starting with a letter are quoted, 42 is not, inner quotes are
  // doubled, an unset state gives an empty quoted field, a value is always quoted, and an unknown
  // timer gives 0.
  EXPECT_EQ(Rows(), "Row,<t>,\"1,5\",42,\"say \"\"hi\"\"\",7\"\"x,\"\",\"constant\",0\r\n");
  EXPECT_EQ(Send({{"end-status", ""}}), "0") << "back to idle";
}

TEST_F(Metrics, NothingIsWrittenWithoutADataFolder) {
  Send({{"begin-status", "Row"}, {"add-value", "v"}, {"end-status", ""}});
  mHandler->SetFinished();
  mHandler.reset();
  EXPECT_EQ(Read("user/metrics.txt"), "<none>");
  EXPECT_EQ(Read("user/time.dat"), "<none>");
}

// The door is non-zero from 0 to 5000 ms, across the change from 1 to 2, so the timer reads about
// 5000; the 10000 ms at zero do not count.
TEST_F(Metrics, TimerCountsTheTimeAStateIsNotZero) {
  Send({{"door", "1"}});
  Advance(3000);
  Send({{"door", "2"}});
  Advance(2000);
  Send({{"door", "0"}});
  Advance(10000);
  const TString shown = mHandler->GetState("elapsed-time-door", "dflt");
  EXPECT_EQ(shown.ByteLength(), 12) << "\"%12d\"";
  EXPECT_NEAR(shown.ToInt(), 5000, 200) << "real time passes too";
  EXPECT_STREQ(mHandler->GetState("other", "dflt").Data(), "dflt");
  // "restart" starts the count again, so only the next 1500 ms are counted.
  Send({{"door", "restart"}});
  Advance(1500);
  Send({{"door", "0"}});
  EXPECT_NEAR(mHandler->GetState("elapsed-time:door", "").ToInt(), 1500, 200);
  // Setting the timer to 90000 ms makes add-timer write 90, in seconds; "end-" alone also closes
  // the block.
  Send({{"elapsed-time:door", "90000"}});
  StartOutput();
  Send({{"begin-status", "T"}, {"add-timer", "door"}, {"end-", ""}});
  EXPECT_EQ(Rows(), "T,<t>,90\r\n");
}

TEST_F(Metrics, ElapsedBlockAlreadyReachedSwallowsItsCommands) {
  // Twenty minutes of earlier play means the 15-minute block is already past.
  WriteTimeFile(20 * 60000);
  StartOutput();
  EXPECT_EQ(Send({{"begin-elapsed(15)", "Fifteen"}, {"add-value", "v"}, {"plain", "1"}, {"end-elapsed", ""}}),
            "1111");
  EXPECT_EQ(Send({{"plain", "2"}}), "0");
  EXPECT_TRUE(mHandler->GetLog().GetStateText("plain") == "2");
  mHandler.reset();
  EXPECT_EQ(Rows(), "<none>") << "the skipped block is never written";
}

TEST_F(Metrics, UnreadableMinutesReportAnErrorAndSkipTheBlock) {
  StartOutput();
  // Neither "(x)" nor a missing bracket gives minutes, so each writes an error row and its block
  // swallows its commands.
  EXPECT_EQ(Send({{"begin-elapsed(x)", "Bad"}, {"add-state", "a"}, {"a", "1"}, {"end-elapsed", ""}}), "1111");
  EXPECT_EQ(Send({{"a", "2"}}), "0");
  EXPECT_EQ(Send({{"begin-elapsed", "Short"}, {"end-", ""}}), "11");
  EXPECT_EQ(Rows(),
            "TFirstPeekHandlerError,<t>,\"Incorrect time value in: begin-elapsed(x)\"\r\n"
            "TFirstPeekHandlerError,<t>,\"Incorrect time value in: begin-elapsed\"\r\n");
}

TEST_F(Metrics, PlayTimeOfEarlierRunsFiresElapsedBlocks) {
  StartOutput();
  Advance(10 * 60000);
  mHandler->SetFinished();
  mHandler.reset();
  const std::string time = Read("user/time.dat");
  ASSERT_EQ(time.size(), 4u);
  const int ms = static_cast<unsigned char>(time[0]) | static_cast<unsigned char>(time[1]) << 8 |
                 static_cast<unsigned char>(time[2]) << 16 | static_cast<unsigned char>(time[3]) << 24;
  // The range allows for real time passing beyond the advanced ten minutes.
  EXPECT_GE(ms, 600000);
  EXPECT_LT(ms, 610000);

  mHandler = std::make_unique<TFirstPeekHandler>();
  StartOutput();
  Send({{"begin-elapsed(15)", "Fifteen"}, {"add-value", "v15"}, {"end-elapsed", ""}});
  Send({{"begin-elapsed(30)", "Thirty"}, {"add-value", "v30"}, {"end-elapsed", ""}});
  Advance(4 * 60000);
  // After ten earlier minutes plus four now, the 15-minute mark is not yet reached; one more
  // minute and a second passes it, and 30 is not reached.
  EXPECT_FALSE(mHandler->QueryMuteGame());
  EXPECT_EQ(Rows(), "<none>");
  Advance(60000 + 1000);
  EXPECT_FALSE(mHandler->QueryRestartMode());
  EXPECT_EQ(Rows(), "Fifteen,<t>,\"v15\"\r\n");
  EXPECT_FALSE(mHandler->QueryJumpToMenu());
  EXPECT_EQ(Rows(), "Fifteen,<t>,\"v15\"\r\n") << "written once";
}

TEST_F(Metrics, ExtremeTimesWrapInsteadOfOverflowing) {
  // The stored time and the timer start at the limits of a 32-bit int; the test only expects the
  // run to end with a four-byte time file.
  WriteTimeFile(0x7FFFFFFF);
  StartOutput();
  Send({{"elapsed-time:x", "-2147483647"}, {"x", "1"}, {"x", "0"}});
  Advance(60000);
  EXPECT_FALSE(mHandler->QueryMuteGame());
  mHandler.reset();
  EXPECT_EQ(Read("user/time.dat").size(), 4u);
}

TEST_F(Metrics, SessionBlocksAndComputerSpecsAreWrittenAtTheEnd) {
  Write("specs.xml", "<specs><cpu>Fast, very</cpu><ram>4096</ram></specs>");
  SetSetting("specs", Path("specs.xml").c_str());
  StartOutput();
  mHandler->SetState("outputfile", "stats.txt");
  Send({{"begin-session", "Zeta"}, {"add-value", "z"}, {"end-session", ""}});
  Send({{"begin-session", "Alpha"}, {"add-state", "level"}, {"end-session", ""}});
  Send({{"begin-session", "Alpha"}, {"add-value", "more"}, {"end-session", ""}});
  Send({{"level", "3"}});
  mHandler->SetFinished();
  EXPECT_TRUE(mHandler->IsFinished());
  mHandler.reset();
  EXPECT_EQ(GetSetting("getspecs", ""), Path("user").c_str());
  // Alpha's row comes before Zeta's although Zeta's block was sent first, the two Alpha blocks
  // share one row, and level shows its last value, 3.
  EXPECT_EQ(HideStamps(Read("user/stats.txt")),
            "Alpha,<t>,3,\"more\"\r\n"
            "Zeta,<t>,\"z\"\r\n"
            "ComputerSpecFields,<t>,\"cpu\",\"ram\"\r\n"
            "ComputerSpecs,<t>,\"Fast, very\",4096\r\n");
  // "outputfile" sends the rows to stats.txt instead, so metrics.txt is not expected.
  EXPECT_EQ(Read("user/metrics.txt"), "<none>");
}

}  // namespace
