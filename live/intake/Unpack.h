#pragma once
// Front end of the datagram intake. The receiving thread hands each datagram (or each batch of
// them) to Receive, which only parses its 32-byte header, copies the payload and queues it; the reassembly
// thread puts frames back together and the delivery thread hands each whole frame to the frame handler, in
// the order the frames were completed.
//
// Datagram: three ten-character decimal fields (packet count at 0, packet index at 11, frame
// identifier at 22, any separator between them), then the payload from byte 32 on.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/platform/MulticastClient.h"
#include "live/intake/IntakeTypes.h"
#include "live/intake/Queue.h"
#include "live/intake/TdDealFrame.h"
#include "live/intake/TdDealPack.h"

namespace tovik {

class TUnpack {
 public:
  static constexpr size_t HeaderSize = 32;
  static constexpr size_t MaxDatagramSize = 65536;

  // Starts the reassembly and delivery threads at once; no handler yet.
  explicit TUnpack(const TIntakeLimits& limits = {});
  // Wakes and joins both threads, then releases every record still queued. Receive must no
  // longer be called (close the datagram source first).
  ~TUnpack();
  TUnpack(const TUnpack&) = delete;
  TUnpack& operator=(const TUnpack&) = delete;

  // The handler runs on the delivery thread; the bytes are released when it returns.
  void SetFrameHandler(TFrameHandler handler);

  // 0 when the datagram was queued, -1 when it was rejected: shorter than the header, longer
  // than 65536 bytes, a field that is not a decimal number, frame identifier 0, a count or index
  // the 16-bit counters cannot complete, or more payload waiting than the bound allows. Safe to
  // call from several threads.
  int32_t Receive(const uint8_t* data, size_t size);
  // The same for the datagrams of one socket read: all are queued under one lock and the
  // reassembly thread is woken once for them. Returns how many were queued.
  size_t ReceiveBatch(const lecture::RDatagram* datagrams, size_t count);

  // Reads the three fields of the first 32 bytes; false when one is not a decimal number (leading
  // blanks and a sign allowed, digits to the end of the field, within 32-bit signed range).
  static bool ParseHeader(const uint8_t* data, int32_t& packetCount, uint32_t& packetIndex,
                          uint32_t& frameId);

  // Returns once every datagram queued so far has been filed and every frame completed from them
  // has been delivered (its handler call has returned).
  void WaitIdle() { FGauge.WaitIdle(); }
  // Returns once every datagram queued so far has been filed by the reassembly thread (frames
  // completed from them may still be waiting for delivery).
  void WaitFiled() { FGauge.WaitFiled(); }

  TIntakeStats Stats() const { return FGauge.Snapshot(); }

  // The reassembly slots, for inspection while the pipeline is idle.
  const TTdDealPack& DealPack() const { return *FDealPack; }

 private:
  // Datagrams handed over as one batch record; at most ChunkSize.
  static constexpr size_t ChunkSize = 64;
  size_t ReceiveChunk(const lecture::RDatagram* datagrams, size_t count);
  // Keeps the first records of batch that fit under the bound on queued bytes, given that
  // reserving all of them found before bytes already queued; returns what the dropped ones held.
  int64_t KeepWhatFits(TPacketBatch& batch, int64_t before);

  TIntakeGauge FGauge;
  const TIntakeLimits FLimits;
  TBufferCache FBuffers;  // outlives every record and thread below
  std::mutex FLock;
  TArrayQue FQueue;
  TSemaphore FSemaphore{0};
  std::unique_ptr<TTdDealPack> FDealPack;
  std::unique_ptr<TTdDealFrame> FDealFrame;
};

}  // namespace tovik
