/*
 * Tests TMulticastClient against TMulticastSender inside a private network namespace. It covers
 * refusal of non-group addresses, whole-datagram delivery on the client's own listening thread,
 * group filtering on a shared port, a listener that outlives a throwing callback, and counting of
 * kernel drops. TInbox collects what the handler receives under a mutex and releases a semaphore
 * per datagram. Each test can then block in Wait until the expected count has arrived, or give up
 * after 10 s per datagram. Each test that sends calls LECTURE_REQUIRE_PRIVATE_NETWORK first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "common/platform/MulticastClient.h"
#include "common/platform/MulticastSender.h"
#include "tests/support/PrivateNetwork.h"

namespace lecture {
namespace {

using namespace std::chrono_literals;
using TBytes = std::vector<uint8_t>;

// Gathers datagrams; Wait guards against a lost datagram hanging the test.
struct TInbox {
  std::mutex Lock;
  std::vector<TBytes> Items;
  std::vector<std::thread::id> Threads;
  // Counts arrivals not yet waited for; the large maximum lets many datagrams be released before
  // any Wait takes them.
  std::counting_semaphore<1 << 20> Arrived{0};

  TDatagramHandler Handler() {
    return [this](const uint8_t* data, size_t size) {
      {
        std::lock_guard lock(Lock);
        Items.emplace_back(data, data + size);
        Threads.push_back(std::this_thread::get_id());
      }
      Arrived.release();
    };
  }
  // Waits for n more arrivals, each with its own 10 s bound, and returns false at the first that
  // does not come.
  bool Wait(int n) {
    for (int i = 0; i < n; ++i)
      if (!Arrived.try_acquire_for(10s)) return false;
    return true;
  }
};

// Whether this namespace's loopback is a member of 239.255.10.1 (listed byte-reversed in hex).
bool LoopbackJoined() {
  std::ifstream igmp("/proc/net/igmp");
  std::string text((std::istreambuf_iterator<char>(igmp)), std::istreambuf_iterator<char>());
  return text.find("010AFFEF") != std::string::npos;
}

// Deterministic bytes, so reordering or truncation shows in a comparison: with seed 3, bytes 0, 1
// and 2 are 3, 34 and 65, wrapping modulo 256.
TBytes Pattern(size_t size, uint8_t seed) {
  TBytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 31);
  return b;
}

TEST(MulticastClient, RefusesAddressesThatAreNotGroups) {
  TMulticastClient client;
  // Loopback, a private unicast address, a three-part address, a word and the empty string must
  // all throw and leave the client inactive.
  for (const char* bad : {"127.0.0.1", "10.1.2.3", "239.1.2", "nonsense", ""})
    EXPECT_THROW(client.Open(bad, 5000, [](const uint8_t*, size_t) {}), EMulticast) << bad;
  EXPECT_FALSE(client.Active());
  client.Close();  // closing a client that never opened is harmless
}

TEST(MulticastClient, DeliversEachDatagramWholeOnItsListeningThread) {
  LECTURE_REQUIRE_PRIVATE_NETWORK();
  TInbox inbox;
  TMulticastClient client;
  // 8 << 20 asks for an 8 MiB receive buffer.
  client.Open("239.255.10.1", 46001, inbox.Handler(), 8 << 20);
  EXPECT_TRUE(client.Active());
  EXPECT_TRUE(LoopbackJoined());
  // The kernel reports twice what was asked (its bookkeeping share); never less than asked when
  // the forced variant is permitted, as it is for root in the namespace.
  EXPECT_GE(client.ReceiveBufferGranted(), 8 << 20);
  std::printf("receive buffer granted: %d bytes\n", client.ReceiveBufferGranted());

  TMulticastSender sender("239.255.10.1", 46001);
  // Sizes run from empty up to 65507, the largest UDP payload over IPv4, so delivery must not cut
  // at any buffer edge.
  const std::vector<TBytes> sent = {Pattern(0, 1), Pattern(1, 2), Pattern(1432, 3), Pattern(60000, 4),
                                    Pattern(65507, 5)};
  for (const auto& d : sent) sender.Send(d.data(), d.size());
  ASSERT_TRUE(inbox.Wait(static_cast<int>(sent.size())));
  EXPECT_EQ(inbox.Items, sent);
  // The handler runs on a thread the client owns, never on the test thread.
  for (auto id : inbox.Threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_EQ(client.Datagrams(), sent.size());
  EXPECT_EQ(client.KernelDrops(), 0u);

  client.Close();
  EXPECT_FALSE(client.Active());
  EXPECT_FALSE(LoopbackJoined()) << "Close leaves the group";
  client.Close();
  sender.Send(sent[2].data(), sent[2].size());  // nobody listens any more

  // Open again on the same client; the datagram sent while closed is not delivered.
  client.Open("239.255.10.1", 46001, inbox.Handler());
  sender.Send(sent[1].data(), sent[1].size());
  ASSERT_TRUE(inbox.Wait(1));
  client.Close();
  EXPECT_EQ(inbox.Items.back(), sent[1]);
  // Five from the first session plus one from the reopened session; nothing sent while closed is
  // in the inbox.
  EXPECT_EQ(inbox.Items.size(), sent.size() + 1);
}

TEST(MulticastClient, HearsOnlyItsOwnGroupOnASharedPort) {
  LECTURE_REQUIRE_PRIVATE_NETWORK();
  TInbox a, b;
  TMulticastClient clientA, clientB;
  // Both clients use the same port, so only the group each one joined decides which datagrams
  // reach it.
  clientA.Open("239.255.10.2", 46002, a.Handler());
  clientB.Open("239.255.10.3", 46002, b.Handler());
  TMulticastSender toA("239.255.10.2", 46002), toB("239.255.10.3", 46002);
  const TBytes one = Pattern(10, 1), two = Pattern(20, 2), three = Pattern(30, 3);
  toA.Send(one.data(), one.size());
  toB.Send(two.data(), two.size());
  toA.Send(three.data(), three.size());
  ASSERT_TRUE(a.Wait(2));
  ASSERT_TRUE(b.Wait(1));
  clientA.Close();
  clientB.Close();
  EXPECT_EQ(a.Items, (std::vector<TBytes>{one, three}));
  EXPECT_EQ(b.Items, (std::vector<TBytes>{two}));
}

TEST(MulticastClient, FailingCallbackDoesNotStopTheListener) {
  LECTURE_REQUIRE_PRIVATE_NETWORK();
  TInbox inbox;
  auto record = inbox.Handler();
  TMulticastClient client;
  client.Open("239.255.10.4", 46003, [&](const uint8_t* data, size_t size) {
    record(data, size);
    // Throws after recording the one-byte datagram; the second datagram still arriving shows the
    // listener went on.
    if (size == 1) throw std::runtime_error("callback failed");
  });
  TMulticastSender sender("239.255.10.4", 46003);
  const TBytes first = Pattern(1, 1), second = Pattern(2, 2);
  sender.Send(first.data(), first.size());
  sender.Send(second.data(), second.size());
  ASSERT_TRUE(inbox.Wait(2));
  client.Close();
  EXPECT_EQ(inbox.Items, (std::vector<TBytes>{first, second}));
}

TEST(MulticastClient, ReportsDatagramsTheKernelDropped) {
  LECTURE_REQUIRE_PRIVATE_NETWORK();
  // entered tells the test the callback is now blocked on the first datagram; release lets that
  // callback return.
  std::binary_semaphore entered{0}, release{0};
  bool first = true;
  TMulticastClient client;
  // The smallest buffer the kernel allows, and a callback held on the first datagram: the rest
  // overflow the socket.
  client.Open(
      "239.255.10.5", 46004,
      [&](const uint8_t*, size_t) {
        if (!first) return;
        first = false;
        entered.release();
        release.acquire();
      },
      1);
  TMulticastSender sender("239.255.10.5", 46004);
  const TBytes d = Pattern(1000, 1);
  sender.Send(d.data(), d.size());
  entered.acquire();
  // While the listener is stuck, 49 more 1000-byte datagrams must overflow the one-byte buffer
  // request, with at least 40 counted as drops.
  for (int i = 0; i < 49; ++i) sender.Send(d.data(), d.size());
  EXPECT_GE(client.KernelDrops(), 40u);
  release.release();
  client.Close();
  EXPECT_GE(client.KernelDrops(), 40u) << "kept after Close";
  // Each of the 50 datagrams is either delivered or dropped, never both, so the two counts
  // together cannot exceed 50.
  EXPECT_LE(client.Datagrams() + client.KernelDrops(), 50u);
}

}  // namespace
}  // namespace lecture
