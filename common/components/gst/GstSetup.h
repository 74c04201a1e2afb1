#pragma once
// GStreamer once per process, and what the media parts say when a piece of it is not installed.
#include <stdexcept>
#include <string>

namespace lecture {

// Initialises GStreamer the first time; later calls return at once.
void EnsureGstreamer();

// An element this program needs is not installed; the text names it and the package it is in.
class EGstMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lecture
