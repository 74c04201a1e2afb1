/*
 * TUnpack takes datagrams, each a 32-byte header of three 10-character fields (packet count,
 * packet index, frame identifier) plus a payload. It files packets into reassembly slots by
 * identifier and hands each completed frame, with its payloads joined in index order, to the frame
 * handler on its own delivery thread. The tests drive it through Receive and ReceiveBatch, wait
 * with WaitFiled or WaitIdle before looking, and read Stats and the DealPack slots to check
 * refusals, duplicates, evictions, the byte bounds, handler failures and teardown. A slot whose
 * FrameId is 0 is empty.
 */
#include <gtest/gtest.h>

#include <semaphore>
#include <stdexcept>
#include <thread>

#include "live/intake/Unpack.h"
#include "tests/live/intake/IntakeTestUtil.h"

namespace tovik {
namespace {

using test::Datagram;
using test::RawDatagram;
using test::Send;
using test::TCollector;

// Datagrams are sent in order; frames lists the expected deliveries in order, and duplicates the
// expected DuplicatePackets count.
struct TReassemblyCase {
  const char* name;
  std::vector<std::vector<uint8_t>> datagrams;
  std::vector<std::string> frames;  // in delivery order
  uint64_t duplicates = 0;
};

TEST(Unpack, ReassemblesFramesInCompletionOrder) {
  // The cases trace the rules: a count of 0 completes nothing until another packet announces a
  // count, a header-only datagram counts as an empty part, a repeated index keeps its first
  // payload and counts as a duplicate, an index beyond the count never stands in for a missing
  // one, a later smaller count completes with the parts it covers, and an identifier already
  // delivered starts a new frame.
  const TReassemblyCase cases[] = {
      {"one packet", {Datagram(1, 0, 7, "hello")}, {"hello"}},
      {"three packets arriving 2, 0, 1",
       {Datagram(3, 2, 9, "C"), Datagram(3, 0, 9, "A"), Datagram(3, 1, 9, "B")},
       {"ABC"}},
      {"interleaved frames complete independently",
       {Datagram(2, 1, 5, "b"), Datagram(3, 0, 6, "x"), Datagram(3, 2, 6, "z"), Datagram(2, 0, 5, "a"),
        Datagram(3, 1, 6, "y")},
       {"ab", "xyz"}},
      {"completion order, not identifier order",
       {Datagram(2, 0, 1, "1"), Datagram(1, 0, 2, "two"), Datagram(2, 1, 1, "!")},
       {"two", "1!"}},
      {"count 0 is filed but completes nothing by itself", {Datagram(0, 0, 4, "a")}, {}},
      {"count 0 packet completes with a count announced by another",
       {Datagram(0, 0, 4, "a"), Datagram(2, 1, 4, "b")},
       {"ab"}},
      {"32-byte datagram is an empty packet that counts",
       {Datagram(3, 0, 8, "x"), Datagram(3, 1, 8), Datagram(3, 2, 8, "y")},
       {"xy"}},
      {"empty one-packet frame", {Datagram(1, 0, 3)}, {""}},
      {"a repeated index keeps the first payload and does not count",
       {Datagram(2, 0, 11, "first"), Datagram(2, 0, 11, "again"), Datagram(2, 1, 11, "+")},
       {"first+"},
       1},
      {"two copies of one packet do not complete a two-packet frame",
       {Datagram(2, 1, 12, "b"), Datagram(2, 1, 12, "b")},
       {},
       1},
      {"a stray index beyond the count does not stand in for a missing packet",
       {Datagram(2, 0, 13, "a"), Datagram(2, 5, 13, "stray"), Datagram(2, 1, 13, "b")},
       {"ab"}},
      {"a later smaller count completes with what it covers",
       {Datagram(3, 0, 14, "a"), Datagram(3, 1, 14, "b"), Datagram(2, 1, 14, "b")},
       {"ab"},
       1},
      {"frame delivered once, later packets start over",
       {Datagram(1, 0, 15, "x"), Datagram(1, 0, 15, "y")},
       {"x", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh TUnpack per case keeps slots and statistics from carrying over.
    TUnpack unpack;
    TCollector out;
    out.Attach(unpack);
    // Every well-formed datagram returns 0, even a duplicate or one that completes nothing.
    for (const auto& d : c.datagrams) EXPECT_EQ(Send(unpack, d), 0);
    unpack.WaitIdle();
    EXPECT_EQ(out.Frames, c.frames);
    EXPECT_EQ(unpack.Stats().DuplicatePackets, c.duplicates);
  }
}

TEST(Unpack, RejectsMalformedDatagramsAndGoesOnReceiving) {
  // The fields start at offsets 0, 11 and 22, each 10 characters wide.
  std::string digits = "0000000001 0000000000 0000000042";
  struct Case {
    const char* name;
    std::vector<uint8_t> datagram;
  };
  auto withField = [&](int offset, const char* field) {
    std::string s = digits;
    s.replace(offset, 10, field);
    return RawDatagram(s + "payload");
  };
  const Case cases[] = {
      {"31 bytes", RawDatagram(digits.substr(0, 31))},
      {"letter among the digits", withField(0, "00000x0001")},
      {"blank field", withField(11, "          ")},
      {"trailing blank", withField(0, "1         ")},
      {"hexadecimal", withField(22, "$000000042")},
      {"sign alone", withField(22, "         -")},
      {"beyond 32 bits", withField(22, "9999999999")},
      {"frame identifier 0", withField(22, "0000000000")},
      {"packet index 65535", withField(11, "0000065535")},
      {"packet count 65536", withField(0, "0000065536")},
      {"negative packet count", withField(0, "-000000001")},
      {"negative packet index", withField(11, "        -1")},
      {"longer than 65536 bytes",
       [&] {
         auto d = RawDatagram(digits);
         d.resize(65537, 'p');
         return d;
       }()},
  };
  TUnpack unpack;
  TCollector out;
  out.Attach(unpack);
  // Each bad header is refused with -1; a null pointer is refused too, even with a length of 40.
  for (const auto& c : cases) EXPECT_EQ(Send(unpack, c.datagram), -1) << c.name;
  EXPECT_EQ(unpack.Receive(nullptr, 40), -1);
  EXPECT_EQ(Send(unpack, RawDatagram(digits + "ok")), 0);
  unpack.WaitIdle();
  EXPECT_EQ(out.Frames, std::vector<std::string>{"ok"});
  // 13 cases plus the null call make 14 refusals, and the good datagram after them is still
  // accepted and delivered.
  EXPECT_EQ(unpack.Stats().Rejected, std::size(cases) + 1);
  EXPECT_EQ(unpack.Stats().Accepted, 1u);
}

// The batch accepts 4: both parts of frame 7, frame 8 and the repeated index 0, which counts as
// accepted and as a duplicate. The short datagram and the one with identifier 0 are refused.
TEST(Unpack, ABatchQueuesItsGoodDatagramsAndCountsTheBadOnes) {
  // Two frames interleaved with refused datagrams, in one socket read.
  const std::vector<std::vector<uint8_t>> datagrams = {
      Datagram(2, 0, 7, "ab"),     RawDatagram("short"),       Datagram(1, 0, 8, "x"),
      Datagram(2, 0, 7, "repeat"), Datagram(1, 0, 0, "no id"), Datagram(2, 1, 7, "cd")};
  std::vector<lecture::RDatagram> views;
  for (const auto& d : datagrams) views.push_back({d.data(), d.size()});
  TUnpack unpack;
  TCollector out;
  out.Attach(unpack);
  EXPECT_EQ(unpack.ReceiveBatch(views.data(), views.size()), 4u);
  // Sending only the short datagram again accepts none and brings the refusals to 3.
  EXPECT_EQ(unpack.ReceiveBatch(views.data() + 1, 1), 0u);
  unpack.WaitIdle();
  // Frame 8 completes before frame 7's last part, so it is delivered first.
  EXPECT_EQ(out.Frames, (std::vector<std::string>{"x", "abcd"}));
  const TIntakeStats stats = unpack.Stats();
  EXPECT_EQ(stats.Accepted, 4u);
  EXPECT_EQ(stats.Rejected, 3u);
  EXPECT_EQ(stats.DuplicatePackets, 1u);
}

// ParseHeader takes any separator character, leading blanks, a plus sign and leading zeros. A
// negative identifier wraps modulo 2^32, so -1 gives 4294967295, while count and index keep their
// own ranges.
TEST(Unpack, HeaderFieldForms) {
  struct Case {
    const char* header;
    int32_t count;
    uint32_t index, id;
  };
  const Case cases[] = {
      {"0000000003-0000000001-0000000009", 3, 1, 9},
      {"         3          1          9", 3, 1, 9},
      {"        +3 +000000001        +09", 3, 1, 9},
      {"2147483647 0000065534 -000000001", 2147483647, 65534, 4294967295u},
  };
  for (const auto& c : cases) {
    int32_t count;
    uint32_t index, id;
    ASSERT_TRUE(TUnpack::ParseHeader(reinterpret_cast<const uint8_t*>(c.header), count, index, id))
        << c.header;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(id, c.id);
  }
}

// 50 collecting frames fill the slots; frame 500 needs a slot, so 100, the smallest identifier, is
// evicted.
TEST(Unpack, FiftyFirstFrameEvictsTheSmallestIdentifier) {
  TUnpack unpack;
  TCollector out;
  out.Attach(unpack);
  // 50 two-packet frames, identifiers 100..149 with the smallest in the middle of the slots.
  for (int id = 149; id >= 100; --id) Send(unpack, Datagram(2, 0, id, "a" + std::to_string(id)));
  Send(unpack, Datagram(2, 0, 500, "new"));
  unpack.WaitIdle();
  // The lambda scans the slots for an identifier.
  auto holds = [&](uint32_t id) {
    for (const auto& s : unpack.DealPack().Slots())
      if (s.FrameId == id) return true;
    return false;
  };
  EXPECT_FALSE(holds(100));
  EXPECT_TRUE(holds(500));
  EXPECT_TRUE(holds(101));
  EXPECT_EQ(unpack.Stats().FramesDiscarded, 1u);

  // The evicted frame's late packet starts a new slot (evicting 101, now the smallest); its first
  // packet arriving again completes it.
  Send(unpack, Datagram(2, 1, 100, "!"));
  Send(unpack, Datagram(2, 0, 100, "again"));
  Send(unpack, Datagram(2, 1, 149, "?"));
  unpack.WaitIdle();
  EXPECT_FALSE(holds(101));
  EXPECT_EQ(out.Frames, (std::vector<std::string>{"again!", "a149?"}));
  EXPECT_EQ(unpack.Stats().FramesDiscarded, 2u);
}

TEST(Unpack, HighIndexGrowsThePartListInStepsOfFifty) {
  TUnpack unpack;
  TCollector out;
  out.Attach(unpack);
  // Index 120 needs 121 entries, so the part list grows to the next multiple of 50, 150, with one
  // packet received of the 121 announced.
  Send(unpack, Datagram(121, 120, 77, "last"));
  unpack.WaitIdle();
  const TReassemblySlot& slot = unpack.DealPack().Slots()[0];
  EXPECT_EQ(slot.FrameId, 77u);
  EXPECT_EQ(slot.Parts.size(), 150u);
  EXPECT_EQ(slot.ReceivedCount, 1);
  EXPECT_EQ(slot.ExpectedCount, 121);
  // The other 120 parts arrive, all but index 0 empty, so the frame is "first" + "last".
  for (int i = 0; i < 120; ++i) Send(unpack, Datagram(121, i, 77, i == 0 ? "first" : ""));
  unpack.WaitIdle();
  EXPECT_EQ(out.Frames, std::vector<std::string>{"firstlast"});
  EXPECT_EQ(unpack.DealPack().Slots()[0].Parts.size(), 50u) << "a cleared slot gets 50 entries again";
}

// A slot's collected bytes are its blocks: two 3000-byte parts take 4 KiB each against a 5000-byte
// frame bound.
TEST(Unpack, BoundsOnFrameSizeAndCollectedBytes) {
  // A 3000-byte payload takes a 4 KiB block, a one-byte payload a 1 KiB block.
  TIntakeLimits limits;
  limits.MaxFrameBytes = 5000;
  limits.MaxCollectingBytes = 10000;
  TUnpack unpack(limits);
  TCollector out;
  out.Attach(unpack);
  const std::string big(3000, 's');
  // A frame over 5000 payload bytes is discarded as soon as it would pass the bound.
  Send(unpack, Datagram(3, 0, 1, big));
  Send(unpack, Datagram(3, 1, 1, big));
  unpack.WaitIdle();
  EXPECT_EQ(unpack.Stats().FramesDiscarded, 1u);
  // The discarded frame leaves every slot empty.
  for (const auto& s : unpack.DealPack().Slots()) EXPECT_EQ(s.FrameId, 0u);

  // Three frames collecting 4 KiB each pass the 10000-byte total: the smallest identifier goes.
  Send(unpack, Datagram(2, 0, 30, big));
  Send(unpack, Datagram(2, 0, 20, big));
  // The third 4 KiB block brings the total to 12288, over 10000, so identifier 20 is evicted while
  // 30 and 40 complete.
  Send(unpack, Datagram(2, 0, 40, big));
  Send(unpack, Datagram(2, 1, 30, "y"));
  Send(unpack, Datagram(2, 1, 40, "z"));
  Send(unpack, Datagram(2, 1, 20, "x"));  // too late: starts frame 20 anew
  unpack.WaitIdle();
  EXPECT_EQ(out.Frames, (std::vector<std::string>{big + "y", big + "z"}));
  EXPECT_EQ(unpack.Stats().FramesDiscarded, 2u);
  // Frame 20's late part lies in the first slot with one packet received.
  EXPECT_EQ(unpack.DealPack().Slots()[0].FrameId, 20u);
  EXPECT_EQ(unpack.DealPack().Slots()[0].ReceivedCount, 1);
}

// 65535 entries rounded up to a multiple of 50 gives 65550 per slot; two such lists pass 1 MiB, so
// each new frame evicts the one before and only identifier 10 remains.
TEST(Unpack, LongPartListsCountTowardsTheCollectedBytes) {
  // Each packet with index 65534 makes its slot's part list about 65550 entries long; with a
  // 1 MiB bound only the newest such frame may keep one.
  TIntakeLimits limits;
  limits.MaxCollectingBytes = 1 << 20;
  TUnpack unpack(limits);
  for (int id = 1; id <= 10; ++id) EXPECT_EQ(Send(unpack, Datagram(65535, 65534, id, "x")), 0);
  unpack.WaitIdle();
  int collecting = 0;
  for (const auto& s : unpack.DealPack().Slots()) {
    if (s.FrameId == 0) continue;
    ++collecting;
    EXPECT_EQ(s.FrameId, 10u);
    EXPECT_EQ(s.Parts.size(), 65550u);
  }
  EXPECT_EQ(collecting, 1);
  EXPECT_EQ(unpack.Stats().FramesDiscarded, 9u);
}

TEST(Unpack, QueuedBytesBound) {
  // What a queued record holds is its block (1500 bytes: 2 KiB, 3000 bytes: 4 KiB) and itself.
  TIntakeLimits limits;
  limits.MaxQueuedBytes = 3000;
  TUnpack unpack(limits);
  TCollector out;
  out.Attach(unpack);
  // A 4 KiB block plus its record passes the 3000-byte bound, so the datagram is refused; a 2 KiB
  // block fits.
  EXPECT_EQ(Send(unpack, Datagram(1, 0, 1, std::string(3000, 'x'))), -1);
  EXPECT_EQ(Send(unpack, Datagram(1, 0, 2, std::string(1500, 'y'))), 0);
  unpack.WaitIdle();
  EXPECT_EQ(out.Frames, std::vector<std::string>{std::string(1500, 'y')});

  // With the handler held on one frame, completed frames (1 KiB blocks) wait in the output queue
  // up to the bound; the third is discarded.
  std::binary_semaphore entered{0}, release{0};
  std::vector<int32_t> sizes;
  // The sizes vector is written only by the delivery thread and read after WaitIdle.
  unpack.SetFrameHandler([&](const uint8_t*, int32_t size) {
    sizes.push_back(size);
    if (sizes.size() == 1) {
      entered.release();
      release.acquire();
    }
  });
  Send(unpack, Datagram(1, 0, 10, std::string(5, 'h')));
  // The handler is now held inside frame 10, so later frames queue for output.
  entered.acquire();
  for (int id = 11; id <= 13; ++id) {
    EXPECT_EQ(Send(unpack, Datagram(1, 0, id, std::string(20, 'q'))), 0);
    // Two 1 KiB blocks plus their records fit the 3000-byte bound; the third does not and is
    // discarded, counted in FramesDiscarded.
    unpack.WaitFiled();  // one at a time, so the input bound never comes into play
  }
  release.release();
  unpack.WaitIdle();
  EXPECT_EQ(sizes, (std::vector<int32_t>{5, 20, 20}));
  EXPECT_EQ(unpack.Stats().FramesDiscarded, 1u);
}

// Two 2 KiB blocks with their records fit 5000 bytes; the third is refused while the first two
// keep their order.
TEST(Unpack, ABatchPassingTheQueuedBoundKeepsWhatFitsInItsOrder) {
  // Three 1500-byte payloads (2 KiB blocks each) against room for two.
  TIntakeLimits limits;
  limits.MaxQueuedBytes = 5000;
  TUnpack unpack(limits);
  TCollector out;
  out.Attach(unpack);
  const std::vector<std::vector<uint8_t>> datagrams = {Datagram(1, 0, 1, std::string(1500, 'a')),
                                                       Datagram(1, 0, 2, std::string(1500, 'b')),
                                                       Datagram(1, 0, 3, std::string(1500, 'c'))};
  std::vector<lecture::RDatagram> views;
  for (const auto& d : datagrams) views.push_back({d.data(), d.size()});
  // ReceiveBatch returns the accepted count, here 2.
  EXPECT_EQ(unpack.ReceiveBatch(views.data(), views.size()), 2u);
  unpack.WaitIdle();
  EXPECT_EQ(out.Frames, (std::vector<std::string>{std::string(1500, 'a'), std::string(1500, 'b')}));
  EXPECT_EQ(unpack.Stats().Rejected, 1u);
  EXPECT_EQ(unpack.Stats().Accepted, 2u);
}

TEST(Unpack, ABatchLargerThanOneHandOverArrivesWholeAndInOrder) {
  TUnpack unpack;
  TCollector out;
  out.Attach(unpack);
  std::vector<std::vector<uint8_t>> datagrams;
  std::vector<std::string> expected;
  for (int id = 1; id <= 150; ++id) {
    datagrams.push_back(Datagram(1, 0, id, std::to_string(id)));
    expected.push_back(std::to_string(id));
    // Junk follows identifiers 40, 80 and 120, giving 3 refusals among the 150 good datagrams.
    if (id % 40 == 0) datagrams.push_back(RawDatagram("junk"));
  }
  std::vector<lecture::RDatagram> views;
  for (const auto& d : datagrams) views.push_back({d.data(), d.size()});
  EXPECT_EQ(unpack.ReceiveBatch(views.data(), views.size()), 150u);
  unpack.WaitIdle();
  EXPECT_EQ(out.Frames, expected);
  EXPECT_EQ(unpack.Stats().Rejected, 3u);
}

// The exception from the first call is contained; the second frame still reaches the handler and
// both count as delivered.
TEST(Unpack, FailingHandlerDoesNotStopDelivery) {
  TUnpack unpack;
  std::vector<std::string> seen;
  unpack.SetFrameHandler([&](const uint8_t* data, int32_t size) {
    seen.emplace_back(reinterpret_cast<const char*>(data), size);
    if (seen.size() == 1) throw std::runtime_error("handler failed");
  });
  Send(unpack, Datagram(1, 0, 1, "one"));
  Send(unpack, Datagram(1, 0, 2, "two"));
  unpack.WaitIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(unpack.Stats().FramesDelivered, 2u);
}

// With no handler set, a completed frame still counts as delivered.
TEST(Unpack, FramesWithoutHandlerAreReleased) {
  TUnpack unpack;
  Send(unpack, Datagram(1, 0, 1, "nobody"));
  unpack.WaitIdle();
  EXPECT_EQ(unpack.Stats().FramesDelivered, 1u);
}

TEST(Unpack, DestructionWithWorkEverywhereWakesJoinsAndReleases) {
  // Nothing queued: both threads are blocked on their semaphores and must still end.
  { TUnpack idle; }

  // A handler held on its first frame, further frames queued behind it, packets collecting in
  // slots and datagrams still arriving: destruction must neither hang nor leak (the sanitizer
  // builds check the leaks) nor touch freed state.
  std::binary_semaphore entered{0}, release{0};
  // The handler blocks on its first frame until the test releases it.
  auto unpack = std::make_unique<TUnpack>();
  int delivered = 0;
  unpack->SetFrameHandler([&](const uint8_t*, int32_t) {
    if (++delivered == 1) {
      entered.release();
      release.acquire();
    }
  });
  Send(*unpack, Datagram(1, 0, 1, "held"));
  entered.acquire();
  for (int id = 2; id < 40; ++id) {
    Send(*unpack, Datagram(1, 0, id, std::string(1000, 'f')));
    // Three-packet frames with only index 0 stay collecting in slots.
    Send(*unpack, Datagram(3, 0, 1000 + id, std::string(1000, 'p')));
  }
  // WaitFiled makes sure the earlier datagrams have been filed before the last burst arrives.
  unpack->WaitFiled();
  for (int id = 40; id < 400; ++id) Send(*unpack, Datagram(1, 0, id, std::string(1000, 'r')));
  // Destruction starts on another thread while the handler is still held; releasing it afterwards
  // lets the delivery thread finish so the destructor can join.
  std::thread destroyer([&] { unpack.reset(); });
  release.release();
  destroyer.join();
  // Only the held frame is certain to have been handled.
  EXPECT_GE(delivered, 1);
}

}  // namespace
}  // namespace tovik
