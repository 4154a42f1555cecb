/*
 * Loads an animated texture's description from an XML document, or from a binary ".anm" file when
 * the animreadoldscript setting is nonzero. The description covers the image, frames with
 * registration points, matrices and anchors, keyframed timelines and an optional script.
 * ReadAnimationDescription drops any "?" options, finds the file as named or with an added
 * extension, reads it whole under a size limit and passes the bytes to the matching reader.
 * Settings come through a reader function the application installs, and the old-script flag is
 * looked up once and cached until the reader changes. Malformed numbers read as 0, and sums wrap
 * at 32 bits instead of failing.
 */
#include "core/sprite/AnimationFile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml.h>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/XmlDocument.h"

namespace VK50 {

namespace {

// Null until the application installs a reader; until then every setting answers its default.
std::atomic<TAnimationSettingReader> sSettingReader{nullptr};
std::atomic<int> sReadOldScript{-1};  // -1: not read yet

TString GetAnimationSetting(const char* key, const char* defaultValue) {
  const TAnimationSettingReader reader = sSettingReader.load();
  return reader != nullptr ? reader(key, defaultValue) : TString(defaultValue);
}

// The C library's decimal conversion (leading digits, else 0); what does not
// fit wraps to 32 bits as the conversion to int does.
std::int32_t ToInt(const char* text) { return static_cast<std::int32_t>(std::strtol(text, nullptr, 10)); }
// As with ToInt, text that is not a number reads as 0.
float ToFloat(const char* text) { return static_cast<float>(std::strtod(text, nullptr)); }
// Sums and differences of file values wrap at 32 bits instead of overflowing.
std::int32_t Wrap(std::int64_t value) { return static_cast<std::int32_t>(value); }

// A missing attribute reads as the empty text.
const char* Attr(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value != nullptr ? value : "";
}
bool HasText(const char* value) { return value[0] != '\0'; }

// Reads the whole file through the file layer; false when it cannot be
// opened or read, or is longer than limit (with a log line).
bool ReadFileBytes(const TString& name, std::size_t limit, std::string& bytes) {
  TFile file;
  if (!file.Open(name, 0)) return false;
  const int length = file.GetLength();
  // A negative length is refused in the same way as an oversized one.
  if (length < 0 || static_cast<std::size_t>(length) > limit) {
    Log(FormatString("Animation %s is too large (%d bytes)", name, length));
    return false;
  }
  bytes.resize(static_cast<std::size_t>(length));
  // An empty file succeeds without a read; otherwise a short read fails.
  return length == 0 || file.Read(bytes.data(), static_cast<unsigned>(length)) == static_cast<unsigned>(length);
}

// Up to six floats separated by blanks; reading stops at the first text
// that is not a number.
void ReadMatrix(const char* text, float (&matrix)[6]) {
  for (float& value : matrix) {
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    // When no number is parsed, the remaining entries keep their earlier values.
    if (end == text) return;
    value = static_cast<float>(number);
    text = end;
  }
}

// Builds one timeline: the name defaults to "main", and each keyframe child becomes one keyframe
// in document order, with jumps resolved after all are read.
std::shared_ptr<TKeyFramedAnimation> ReadTimeline(const TiXmlElement* element) {
  TString name = Attr(element, "name");
  if (!name.HasText()) name = "main";
  auto timeline = std::make_shared<TKeyFramedAnimation>(name, ToInt(Attr(element, "frametime")));
  for (const TiXmlElement* key = element->FirstChildElement("keyframe"); key != nullptr;
       key = key->NextSiblingElement("keyframe")) {
    T2dKeyFrame keyframe;
    if (const char* frame = Attr(key, "frame"); HasText(frame)) {
      keyframe.command = T2dKeyFrame::kFrame;
      // Example: frame="1" gives index 0, and frame="0" gives -1.
      keyframe.frame = Wrap(std::int64_t{ToInt(frame)} - 1);  // the file counts from 1
    }
    keyframe.name = Attr(key, "name");
    // Only the first of jumpto, switchtotimeline, lua and comment that has text sets the command.
    // Jumps and switches reset the frame to 0, while lua and comment keep any frame read above.
    if (const char* jump = Attr(key, "jumpto"); HasText(jump)) {
      keyframe.command = T2dKeyFrame::kJumpTo;
      keyframe.parameter = jump;
      keyframe.frame = 0;
    } else if (const char* target = Attr(key, "switchtotimeline"); HasText(target)) {
      keyframe.command = T2dKeyFrame::kSwitchToTimeline;
      keyframe.parameter = target;
      keyframe.frame = 0;
    } else if (const char* lua = Attr(key, "lua"); HasText(lua)) {
      keyframe.command = T2dKeyFrame::kLua;
      keyframe.parameter = lua;
    } else if (const char* comment = Attr(key, "comment"); HasText(comment)) {
      keyframe.command = T2dKeyFrame::kComment;
      keyframe.parameter = comment;
    }
    const char* time = Attr(key, "time");
    // "pause" marks a stop. Empty text leaves the keyframe's default time, and any other text is
    // read as a number.
    if (std::strcmp(time, "pause") == 0)
      keyframe.time = T2dKeyFrame::kPause;
    else if (HasText(time))
      keyframe.time = ToInt(time);
    timeline->GetKeyframes().PushBack(keyframe);
  }
  timeline->ResolveJumps();
  return timeline;
}

// Padding shrinks the rectangle on every side. Example: x=10, w=50, padding=2 gives x=12, w=46,
// and regx=5 becomes 3. Without regx or xform, the registration point and the matrix carry over
// from the previous frame.
void ReadFrame(const TiXmlElement* element, std::int32_t padding, const TAnimatedTextureFrame* previous,
               TAnimatedTextureFrame& frame) {
  const std::int64_t p = padding;
  frame.x = Wrap(ToInt(Attr(element, "x")) + p);
  frame.y = Wrap(ToInt(Attr(element, "y")) + p);
  frame.w = Wrap(ToInt(Attr(element, "w")) - 2 * p);
  frame.h = Wrap(ToInt(Attr(element, "h")) - 2 * p);
  frame.name = Attr(element, "name");
  const char* alpha = Attr(element, "alpha");
  frame.alpha = HasText(alpha) ? ToFloat(alpha) : 1.0f;
  // Only regx decides this branch; when it is present, a missing regy reads as 0 and is still
  // shifted by the padding.
  if (HasText(Attr(element, "regx"))) {
    frame.regX = Wrap(ToInt(Attr(element, "regx")) - p);
    frame.regY = Wrap(ToInt(Attr(element, "regy")) - p);
  } else if (previous != nullptr) {
    frame.regX = previous->regX;
    frame.regY = previous->regY;
  }
  // Uses the raw attribute, so an empty xform still counts as present and does not inherit from
  // the previous frame.
  if (const char* xform = element->Attribute("xform"); xform != nullptr)
    ReadMatrix(xform, frame.matrix);
  else if (previous != nullptr)
    std::copy(std::begin(previous->matrix), std::end(previous->matrix), frame.matrix);
  for (const TiXmlElement* anchor = element->FirstChildElement("anchor"); anchor != nullptr;
       anchor = anchor->NextSiblingElement("anchor"))
    frame.anchors.push_back({Attr(anchor, "name"), ToInt(Attr(anchor, "x")), ToInt(Attr(anchor, "y"))});
  frame.anchorCount = static_cast<std::int32_t>(frame.anchors.size());
}

// The cursor over an ".anm" file. Values past the end read as 0, strings as
// empty.
class TAnmCursor {
 public:
  // Does not own the bytes; they must outlive the cursor.
  TAnmCursor(const unsigned char* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}

  std::size_t Remaining() const { return mSize - mPosition; }

  std::uint32_t ReadWord() {
    // A short read consumes the rest, so every later read also gives 0 and Remaining never goes
    // below 0.
    if (Remaining() < 4) {
      mPosition = mSize;
      return 0;
    }
    const unsigned char* p = mBytes + mPosition;
    mPosition += 4;
    // Little-endian, whatever the host's byte order.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  }
  std::int32_t ReadInt() { return static_cast<std::int32_t>(ReadWord()); }
  float ReadFloat() {
    const std::uint32_t word = ReadWord();
    float value;
    // The float is the word's bit pattern reinterpreted.
    std::memcpy(&value, &word, sizeof value);
    return value;
  }
  TString ReadString() {
    const std::int32_t length = ReadInt();
    // A zero, negative or too-long length yields the empty string. The length word is consumed but
    // no further bytes are, so the next read starts right after the length.
    if (length <= 0 || static_cast<std::size_t>(length) > Remaining()) return TString();
    TString text(reinterpret_cast<const char*>(mBytes + mPosition), length);
    mPosition += static_cast<std::size_t>(length);
    return text;
  }
  // Consumes four bytes (or what is left) and compares them with the tag.
  bool ReadTag(const char* tag) {
    const bool whole = Remaining() >= 4;
    const bool same = whole && std::memcmp(mBytes + mPosition, tag, 4) == 0;
    mPosition = whole ? mPosition + 4 : mSize;
    return same;
  }

 private:
  const unsigned char* mBytes;
  std::size_t mSize;
  std::size_t mPosition = 0;
};

// True when count records of at least recordBytes each fit in the bytes
// left, the last of them possibly cut short.
bool CountFits(std::int32_t count, std::size_t left, std::size_t recordBytes) {
  // Rounds the bytes left up to whole records. Example: left=10, recordBytes=4 allows 3. This
  // refuses negative or impossible counts before anything is allocated.
  return count >= 0 && static_cast<std::size_t>(count) <= (left + recordBytes - 1) / recordBytes;
}

bool ReadAnmFrames(TAnmCursor& in, std::int32_t version, TAnimatedTextureData& data) {
  const std::int32_t count = in.ReadInt();
  // From version 2 on, each frame record carries an extra four-byte alpha.
  const std::size_t frameBytes = kMinAnmFrameBytes + (version > 1 ? 4 : 0);
  if (!CountFits(count, in.Remaining(), frameBytes)) {
    Log(FormatString("Animation file has a bad frame count %d", count));
    return false;
  }
  data.ResetFrames(count);
  for (TAnimatedTextureFrame& frame : data.frames) {
    frame.regX = in.ReadInt();
    frame.regY = in.ReadInt();
    frame.x = in.ReadInt();
    frame.y = in.ReadInt();
    frame.w = in.ReadInt();
    frame.h = in.ReadInt();
    if (version > 1) frame.alpha = in.ReadFloat();
    for (float& value : frame.matrix) value = in.ReadFloat();
    frame.name = in.ReadString();
    const std::int32_t anchors = in.ReadInt();
    // Checked for each frame against the bytes left after that frame's own fields.
    if (!CountFits(anchors, in.Remaining(), kMinAnmAnchorBytes)) {
      Log(FormatString("Animation file has a bad anchor count %d", anchors));
      return false;
    }
    frame.anchors.resize(static_cast<std::size_t>(anchors));
    frame.anchorCount = anchors;
    for (TFrameAnchor& anchor : frame.anchors) {
      anchor.x = in.ReadInt();
      anchor.y = in.ReadInt();
      anchor.name = in.ReadString();
    }
    data.maxFrameWidth = std::max(data.maxFrameWidth, frame.w);
    data.maxFrameHeight = std::max(data.maxFrameHeight, frame.h);
  }
  return true;
}

}  // namespace

// Storing -1 makes the next IsAnimReadOldScriptSet ask the new reader.
void SetAnimationSettingReader(TAnimationSettingReader reader) {
  sSettingReader.store(reader);
  sReadOldScript.store(-1);
}

bool IsAnimReadOldScriptSet() {
  int value = sReadOldScript.load();
  if (value < 0) {
    // A missing or non-numeric setting reads as 0, so the flag is off; any nonzero number turns it
    // on.
    value = ToInt(GetAnimationSetting("animreadoldscript", "").Data()) != 0 ? 1 : 0;
    sReadOldScript.store(value);
  }
  return value == 1;
}

bool ReadAnimationXml(const char* bytes, std::size_t size, const TString& assetName, TAnimatedTextureData& data,
                      const std::weak_ptr<TAnimatedTexture>& owner) {
  // The checked entry logs its own line for a document it refuses; one
  // without a root element also gets the line the animation's callers know.
  bool noRoot = false;
  const std::unique_ptr<TiXmlDocument> document = ParseXmlDocument(bytes, size, assetName, nullptr, &noRoot);
  if (document == nullptr) {
    if (noRoot) Log(FormatString("Animation %s does not contain a sequence node", assetName));
    return false;
  }
  const TiXmlElement* root = document->RootElement();
  data.name = Attr(root, "name");
  data.source = Attr(root, "source");
  const char* paddingText = Attr(root, "mapping_padding");
  // The document's mapping_padding wins; without it the setting decides, and that defaults to "0".
  const std::int32_t padding = HasText(paddingText)
                                   ? ToInt(paddingText)
                                   : ToInt(GetAnimationSetting("animationmappingpadding", "0").Data());

  const TiXmlElement* image = root->FirstChildElement("img");
  if (image == nullptr) {
    Log(FormatString("Animation %s does not contain an img node", assetName));
    return false;
  }
  // The registration point is taken only when regx has text; regy is then read even when missing,
  // as 0. Without regx, data keeps its earlier values.
  if (HasText(Attr(image, "regx"))) {
    data.imageRegX = ToInt(Attr(image, "regx"));
    data.imageRegY = ToInt(Attr(image, "regy"));
  }
  // Width and height are set whenever the attribute exists, even when empty, which reads as 0.
  if (image->Attribute("w") != nullptr) data.imageWidth = ToInt(Attr(image, "w"));
  if (image->Attribute("h") != nullptr) data.imageHeight = ToInt(Attr(image, "h"));
  data.imageName = Attr(image, "name");
  data.maskName = Attr(image, "mask");

  const TiXmlElement* frameList = root->FirstChildElement("framelist");
  if (frameList == nullptr) {
    Log(FormatString("Animation %s does not contain a framelist node", assetName));
    return false;
  }
  // Counted first so that the frames array is sized once and the previous-frame pointer passed to
  // ReadFrame stays valid.
  std::int32_t count = 0;
  for (const TiXmlElement* e = frameList->FirstChildElement("frame"); e != nullptr;
       e = e->NextSiblingElement("frame"))
    ++count;  // bounded by the document size
  if (count == 0) {
    Log(FormatString("Animation %s does not contain any frames!", assetName));
    return false;
  }
  data.ResetFrames(count);
  const TiXmlElement* element = frameList->FirstChildElement("frame");
  // element cannot run out, because the loop runs exactly as many times as frames were counted.
  for (std::size_t i = 0; i < data.frames.size(); ++i, element = element->NextSiblingElement("frame")) {
    TAnimatedTextureFrame& frame = data.frames[i];
    ReadFrame(element, padding, i > 0 ? &data.frames[i - 1] : nullptr, frame);
    data.maxFrameWidth = std::max(data.maxFrameWidth, frame.w);
    data.maxFrameHeight = std::max(data.maxFrameHeight, frame.h);
  }

  // Cleared so that timelines from an earlier load do not stay; with no timeline element, a
  // default one is made.
  data.timelines.clear();
  for (const TiXmlElement* e = root->FirstChildElement("timeline"); e != nullptr;
       e = e->NextSiblingElement("timeline"))
    data.AddTimeline(ReadTimeline(e), owner);
  if (data.timelines.empty()) CreateDefaultTimeline(data, owner);

  if (IsAnimReadOldScriptSet()) {
    // The script comes from the luascript attribute, or else from the element's text.
    if (const TiXmlElement* script = root->FirstChildElement("script"); script != nullptr) {
      data.script = Attr(script, "luascript");
      if (!data.script.HasText() && script->GetText() != nullptr) data.script = script->GetText();
    }
  }
  return true;
}

bool ReadAnimationAnm(const unsigned char* bytes, std::size_t size, TAnimatedTextureData& data,
                      const std::weak_ptr<TAnimatedTexture>& owner) {
  TAnmCursor in(bytes, size);
  // Each section starts with a four-byte tag; the file is refused when the first or the image tag
  // does not match.
  if (!in.ReadTag("ANIM")) return false;
  // This word is read and ignored.
  in.ReadInt();
  const std::int32_t version = in.ReadInt();
  data.name = in.ReadString();
  data.source = in.ReadString();

  if (!in.ReadTag("IMGN")) return false;
  data.imageRegX = in.ReadInt();
  data.imageRegY = in.ReadInt();
  data.imageWidth = in.ReadInt();
  data.imageHeight = in.ReadInt();
  // Version 1 has four more words here, which are skipped.
  if (version == 1)
    for (int i = 0; i < 4; ++i) in.ReadInt();
  data.imageName = in.ReadString();
  data.maskName = in.ReadString();

  // A mismatched frames tag is not an error: its four bytes are consumed either way, and the
  // frames stay as they were.
  if (in.ReadTag("FRMS") && !ReadAnmFrames(in, version, data)) return false;

  data.timelines.clear();
  // A default timeline is made only when the script section is absent; with a script, the timeline
  // list stays empty here.
  if (in.ReadTag("SCRP"))
    data.script = in.ReadString();
  else
    CreateDefaultTimeline(data, owner);
  return true;
}

bool ReadAnimationDescription(const TString& assetName, TAnimatedTextureData& data,
                              const std::weak_ptr<TAnimatedTexture>& owner) {
  // Read once, so the same flag governs both the extension search and the reader chosen.
  const bool readOld = IsAnimReadOldScriptSet();
  TString file = assetName;
  // Everything from "?" on is dropped from the file name; the full assetName is still used in log
  // lines.
  if (const int options = file.FindChar('?'); options >= 0) file = file.Substring(0, options);
  // A name that exists is used as given; otherwise ".xml" is tried, then ".anm", but only with the
  // flag set.
  if (!FileExists(file)) {
    if (FileExists(file + ".xml"))
      file = file + ".xml";
    else if (readOld && FileExists(file + ".anm"))
      file = file + ".anm";
    else
      return false;
  }
  std::string bytes;
  // Chosen by a substring anywhere in the name, not only at its end, with ".xml" checked first.
  if (file.Find(".xml") >= 0)
    return ReadFileBytes(file, kMaxXmlDocumentBytes, bytes) &&
           ReadAnimationXml(bytes.data(), bytes.size(), assetName, data, owner);
  if (readOld && file.Find(".anm") >= 0)
    return ReadFileBytes(file, kMaxAnimFileBytes, bytes) &&
           ReadAnimationAnm(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), data, owner);
  // Any other name, or ".anm" with the flag off, loads nothing.
  return false;
}

}  // namespace VK50
