// The check every saved record's numbers go through: each float field of a
// record, found by watching its reader (TBuffer's read watch, which sees
// every ranged read and follows the blobs nested inside the record), is
// damaged in place with NaN, the infinities, +-1e30 and its range's bounds
// just past, and each must be refused as damage, with the record's line
// where it has one (one that is taken all the same is played, so that what
// it would do shows); its bounds themselves must load and then play and draw
// with no sanitizer report (the test build aborts on a float-to-integer
// conversion out of range).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/TBuffer.h"
#include "tests/common/LogCapture.h"

namespace saved_numbers {

struct TRecord {
  const char* kind;
  // Writes the record of a live object in a state play can make.
  std::function<void(VK50::TBuffer&)> save;
  // Reads the record into a fresh object: whether it took it.
  std::function<bool(VK50::TBuffer&)> load;
  // Steps and draws what the last load that was taken made.
  std::function<void()> play;
  // The start of a line the refusal logs (empty: none is checked).
  std::string line;
};

struct TField {
  std::int32_t offset;
  VK50::TFloatRange range;
};

// Records the offset of every ranged read within the watched record: a
// blob's buffer counts from where its bytes stand in the buffer it came from.
class TFieldWatch : public VK50::TBuffer::TReadWatch {
 public:
  explicit TFieldWatch(const VK50::TBuffer& root) : mPrevious(VK50::TBuffer::SetReadWatch(this)) {
    mBases[&root] = 0;
  }
  ~TFieldWatch() override { VK50::TBuffer::SetReadWatch(mPrevious); }
  TFieldWatch(const TFieldWatch&) = delete;
  TFieldWatch& operator=(const TFieldWatch&) = delete;

  void OnRangedRead(const VK50::TBuffer& buffer, std::int32_t position, VK50::TFloatRange range) override {
    const auto base = mBases.find(&buffer);
    if (base == mBases.end()) return;
    const std::int32_t offset = base->second + position;
    for (const TField& field : mFields) {
      if (field.offset == offset) return;
    }
    mFields.push_back({offset, range});
  }
  void OnBlobRead(const VK50::TBuffer& source, std::int32_t position, const VK50::TBuffer& target) override {
    const auto base = mBases.find(&source);
    if (base == mBases.end()) {
      mBases.erase(&target);
    } else {
      mBases[&target] = base->second + position;
    }
  }
  const std::vector<TField>& Fields() const { return mFields; }

 private:
  VK50::TBuffer::TReadWatch* mPrevious;
  std::map<const VK50::TBuffer*, std::int32_t> mBases;
  std::vector<TField> mFields;
};

inline std::string Bytes(const VK50::TBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.GetData()), static_cast<std::size_t>(buffer.GetSize()));
}

// The bytes with the float at the offset replaced, ready to be read.
inline void Damaged(std::string bytes, std::int32_t offset, float value, VK50::TBuffer& out) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
  out.AppendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  out.SetPosition(0);
}

// Checks every float field of the record; answers the fields found.
inline std::vector<TField> Check(const TRecord& record, LogCapture& log) {
  SCOPED_TRACE(record.kind);
  VK50::TBuffer saved;
  record.save(saved);
  const std::string bytes = Bytes(saved);
  std::vector<TField> fields;
  {
    VK50::TBuffer whole;
    whole.AppendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    whole.SetPosition(0);
    TFieldWatch watch(whole);
    EXPECT_TRUE(record.load(whole)) << "the record as saved";
    fields = watch.Fields();
  }
  ::testing::Test::RecordProperty(std::string(record.kind) + " floats", static_cast<int>(fields.size()));
  record.play();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (const TField& field : fields) {
    const std::string at = " at byte " + std::to_string(field.offset) + " of " + std::to_string(bytes.size()) +
                           ", range " + std::to_string(field.range.least) + " .. " + std::to_string(field.range.most);
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf, 1e30f, -1e30f,
                              std::nextafter(field.range.most, kInf), std::nextafter(field.range.least, -kInf)}) {
      SCOPED_TRACE(std::to_string(value) + at);
      VK50::TBuffer damaged;
      Damaged(bytes, field.offset, value, damaged);
      log.Take();
      if (record.load(damaged)) {
        // Taken: it must at least play without a sanitizer report.
        ADD_FAILURE() << "a number outside its range is taken";
        record.play();
      }
      bool logged = record.line.empty();
      for (const std::string& line : log.Take()) logged = logged || line.rfind(record.line, 0) == 0;
      EXPECT_TRUE(logged) << record.line;
    }
    for (const float value : {field.range.least, field.range.most}) {
      SCOPED_TRACE(std::to_string(value) + at);
      VK50::TBuffer bound;
      Damaged(bytes, field.offset, value, bound);
      if (record.load(bound)) {
        record.play();
      } else {
        ADD_FAILURE() << "a bound is refused";
      }
    }
  }
  return fields;
}

}  // namespace saved_numbers
