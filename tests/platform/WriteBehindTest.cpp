// The thread that writes a record's pieces behind its maker: every piece
// reaches the sink once, whole and in the order handed over, however slow
// the sink; once the sink fails nothing more reaches it, and both the next
// hand-over and the wait say so.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/VEKWriteBehind.h"

namespace {

TEST(WriteBehind, PiecesReachTheSinkInOrder) {
  std::string written;
  int calls = 0;
  vek::WriteBehind behind(
      [&](std::string_view bytes) {
        if (++calls % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        written.append(bytes);
        return true;
      },
      1 << 20);
  ASSERT_TRUE(behind.Start());
  std::string expected;
  std::string piece;
  for (int i = 0; i < 200; ++i) {
    piece.assign(static_cast<std::size_t>(1 + i % 13) * 1000, static_cast<char>('a' + i % 26));
    piece += std::to_string(i);
    expected += piece;
    ASSERT_TRUE(behind.Put(&piece));
    EXPECT_TRUE(piece.empty());
  }
  ASSERT_TRUE(behind.Wait());
  EXPECT_EQ(calls, 200);
  EXPECT_TRUE(written == expected) << written.size() << " bytes against " << expected.size();
}

TEST(WriteBehind, AFailedWriteStopsTheRest) {
  std::vector<std::string> seen;
  vek::WriteBehind behind(
      [&](std::string_view bytes) {
        seen.emplace_back(bytes);
        return seen.size() < 3;  // the third write fails
      },
      1 << 20);
  ASSERT_TRUE(behind.Start());
  bool refused = false;
  for (int i = 0; i < 50 && !refused; ++i) {
    std::string piece = "piece " + std::to_string(i);
    refused = !behind.Put(&piece);
  }
  EXPECT_FALSE(behind.Wait());
  std::string piece = "after";
  EXPECT_FALSE(behind.Put(&piece));
  behind.Stop();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "piece 0");
  EXPECT_EQ(seen[2], "piece 2");
}

}  // namespace
