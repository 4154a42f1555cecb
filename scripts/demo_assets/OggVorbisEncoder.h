// Ogg Vorbis encoding with libvorbisenc, for the demo's asset generator and
// the sound tests' fixtures.
#pragma once

#include <functional>
#include <string>

// The Ogg Vorbis file of `frames` sample frames at the rate, in as many
// channels as asked, at the variable-bitrate quality (-0.1 to 1);
// sample(frame) is every channel's value of that frame, from -1 to 1.
std::string EncodeOggVorbis(int channels, int rate, float quality, int frames,
                            const std::function<float(int frame)>& sample);
