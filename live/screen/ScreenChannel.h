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

// How far a multicast channel is behind, as the status strip tells it: the frames come at the
// cast's pace, so a silence longer than the last interval between frames is time behind (the
// teacher goes on while the datagrams are lost), and a jump in the frame identifiers is frames
// lost. Started when the group is joined, stopped when it is left (UI thread); the delivery
// thread notes each frame.
void StartMulticastProgress();
void StopMulticastProgress();
// False when no multicast channel is followed; otherwise behindMs and lostFrames at now (ms of
// LoaderTick's clock).
bool MulticastProgress(std::uint32_t now, std::uint32_t& behindMs, std::int32_t& lostFrames);
// Notes frame id at now; the frame handler calls it with the identifier the intake delivers.
void NoteMulticastFrame(std::uint32_t id, std::uint32_t now);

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
