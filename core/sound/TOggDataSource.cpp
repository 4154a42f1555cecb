#include "core/sound/TOggDataSource.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/sound/TSound.h"

namespace VK50 {

namespace {

// A damaged stream can report many holes in a row; a read skips this many
// before it gives up with what it has.
constexpr int kMaxHolesPerRead = 16;

// Engine file callbacks: vorbisfile owns the TFile once the decoder opened.
size_t FileRead(void* buffer, size_t itemSize, size_t count, void* source) {
  TFile* file = static_cast<TFile*>(source);
  if (file == nullptr || itemSize == 0) return 0;
  count = std::min<size_t>(count, UINT_MAX / itemSize);
  const unsigned got = file->Read(buffer, static_cast<unsigned>(itemSize * count));
  // Only whole items count; the bytes of a part item are read again later.
  const unsigned part = got % itemSize;
  if (part != 0) file->Seek(-static_cast<int>(part), 0);
  return got / itemSize;
}

int FileSeek(void* source, ogg_int64_t offset, int whence) {
  TFile* file = static_cast<TFile*>(source);
  if (file == nullptr || offset < INT_MIN || offset > INT_MAX) return -1;
  const int origin = whence == SEEK_SET ? 1 : whence == SEEK_CUR ? 0 : 2;
  file->Seek(static_cast<int>(offset), origin);
  return 0;
}

int FileClose(void* source) {
  CloseFile(static_cast<TFile*>(source));
  return 0;
}

long FileTell(void* source) {
  TFile* file = static_cast<TFile*>(source);
  return file == nullptr ? -1 : file->Tell();
}

// The whole compressed file in memory.
struct TOggMemoryReader {
  std::unique_ptr<unsigned char[]> bytes;
  std::int64_t size = 0;
  std::int64_t position = 0;
};

size_t MemoryRead(void* buffer, size_t itemSize, size_t count, void* source) {
  TOggMemoryReader* reader = static_cast<TOggMemoryReader*>(source);
  const std::uint64_t left = static_cast<std::uint64_t>(reader->size - reader->position);
  const std::uint64_t wanted = itemSize != 0 && count > SIZE_MAX / itemSize ? SIZE_MAX : itemSize * count;
  const std::size_t n = static_cast<std::size_t>(std::min(wanted, left));
  std::memcpy(buffer, reader->bytes.get() + reader->position, n);
  reader->position += static_cast<std::int64_t>(n);
  return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  TOggMemoryReader* reader = static_cast<TOggMemoryReader*>(source);
  std::int64_t base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = reader->position; break;
    case SEEK_END: base = reader->size; break;
    default: return -1;
  }
  // Clamped to 0..size without ever forming base + offset out of range.
  if (offset <= -base) {
    reader->position = 0;
  } else if (offset >= reader->size - base) {
    reader->position = reader->size;
  } else {
    reader->position = base + offset;
  }
  return 0;
}

int MemoryClose(void* source) {
  delete static_cast<TOggMemoryReader*>(source);
  return 0;
}

long MemoryTell(void* source) { return static_cast<long>(static_cast<TOggMemoryReader*>(source)->position); }

const ov_callbacks kFileCallbacks = {FileRead, FileSeek, FileClose, FileTell};
const ov_callbacks kMemoryCallbacks = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};

// The whole file in a new reader; the file is closed either way.
TOggMemoryReader* ReadWholeFile(TFile* file) {
  auto* reader = new TOggMemoryReader;
  const int length = std::max(file->GetLength(), 0);
  reader->bytes.reset(new unsigned char[static_cast<std::size_t>(length) + 1]);
  file->Seek(0, 1);
  reader->size = file->Read(reader->bytes.get(), static_cast<unsigned>(length));
  CloseFile(file);
  return reader;
}

}  // namespace

TOggDataSource::~TOggDataSource() {
  TMutexLock lock(mLock);
  if (mDecoder) ov_clear(mDecoder.get());  // runs the close callback
}

bool TOggDataSource::Open(const TString& name, bool streaming) {
  TMutexLock lock(mLock);
  if (mDecoder) return false;
  TFile* file = OpenFile(name, 0);
  if (file == nullptr) file = OpenFile(name + ".ogg", 0);
  if (file == nullptr) return false;

  auto decoder = std::make_unique<OggVorbis_File>();
  std::memset(decoder.get(), 0, sizeof(OggVorbis_File));
  void* reader = streaming ? static_cast<void*>(file) : static_cast<void*>(ReadWholeFile(file));
  const ov_callbacks& callbacks = streaming ? kFileCallbacks : kMemoryCallbacks;
  if (ov_open_callbacks(reader, decoder.get(), nullptr, 0, callbacks) < 0) {
    // A failed open leaves the reader to its caller.
    Log("OGG file could not be opened");
    callbacks.close_func(reader);
    return false;
  }

  const vorbis_info* info = ov_info(decoder.get(), -1);
  const ogg_int64_t frames = ov_pcm_total(decoder.get(), -1);
  // A stream whose header or length cannot give a byte size is refused
  // rather than reported with a wrapped or negative size.
  if (info == nullptr || info->channels <= 0 || info->rate <= 0 || info->rate > INT_MAX || frames < 0 ||
      frames > INT64_MAX / (2 * info->channels)) {
    Log("OGG file could not be opened");
    ov_clear(decoder.get());
    return false;
  }
  mChannels = info->channels;
  mFrequency = static_cast<int>(info->rate);
  mLength = static_cast<float>(ov_time_total(decoder.get(), -1));
  mSize = frames * mChannels * 2;
  ov_pcm_seek(decoder.get(), 0);
  mPosition = 0;
  mDecoder = std::move(decoder);
  return true;
}

int TOggDataSource::Read(void* buffer, int position, int count) {
  TMutexLock lock(mLock);
  if (!mDecoder || position < 0 || count <= 0) return 0;
  count = std::min(count, INT_MAX - position);
  if (position != mPosition) {
    ++mSeekCount;
    if (ov_pcm_seek(mDecoder.get(), position / (mChannels * 2)) != 0) {
      // Past the end or a damaged stream: the decoder stays where it was.
      mPosition = -1;
      return 0;
    }
    mPosition = position;
  }
  char* out = static_cast<char*>(buffer);
  int done = 0;
  int holes = 0;
  while (done < count) {
    int link = 0;
    const long got = ov_read(mDecoder.get(), out + done, count - done, 0, 2, 1, &link);
    if (got == 0) break;
    if (got == OV_HOLE) {
      if (++holes > kMaxHolesPerRead) break;
      continue;
    }
    if (got < 0) break;
    done += static_cast<int>(got);
  }
  mPosition += done;
  return done;
}

std::int64_t TOggDataSource::GetSize() {
  TMutexLock lock(mLock);
  return mSize;
}

int TOggDataSource::GetFrequency() {
  TMutexLock lock(mLock);
  return mFrequency;
}

int TOggDataSource::GetChannels() {
  TMutexLock lock(mLock);
  return mChannels;
}

float TOggDataSource::GetLength() {
  TMutexLock lock(mLock);
  return mLength;
}

int TOggDataSource::GetSeekCount() {
  TMutexLock lock(mLock);
  return mSeekCount;
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Create(const TString& name, bool streaming) {
  auto source = std::make_shared<TOggDataSource>();
  if (!source->Open(name, streaming)) return nullptr;
  return source;
}

TOggDataSourceBuilder& TOggDataSourceBuilder::Get() {
  static TOggDataSourceBuilder builder;
  return builder;
}

void TOggDataSourceBuilder::Register() {
  GetSoundDataSourceBuilders().emplace("ogg", &Get());
  RegisterSoundKind();
}

}  // namespace VK50
