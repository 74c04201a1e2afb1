#pragma once
// Entries of the screen channel: how resources from the multicast frames and the increment files
// reach ResourceList.
#include <cstdint>
#include <functional>
#include <string>

#include "live/screen/global.h"

namespace tovik {

// Appends one entry to ResourceList. Picture bytes are kept only for location "BUFFER" and only
// while the channel is multicast; any failure loses the entry silently. Any thread.
void AddResource(const std::string& location, const std::string& curl, std::uint32_t time,
                 const std::string& type, std::int32_t size, const std::uint8_t* bytes);

// Releases an entry and its buffer.
void FreeResource(PKelInfo& entry);

// The frame handler of the intake front end: a 4-byte little-endian stamp (ms on the media time
// line) followed by a JPEG file. Runs on the delivery thread.
void ScreenFrameReceived(const std::uint8_t* data, std::int32_t size);

// Waiting for the next timer step would add up to its whole interval to every picture, so a worker
// that files a new entry asks the UI thread to run the live step at once. post runs on the worker's
// thread and must hand the step to the UI thread; empty stops the asking. UI thread.
void SetLiveStepWake(std::function<void()> post);
// Any thread: asks for one live step. Requests made before the UI thread ran it ask for nothing
// more, so a burst of frames costs one step.
void WakeLiveStep();
// UI thread, at the start of the asked-for step: a frame filed from now on asks again.
void LiveStepTaken();

}  // namespace tovik
