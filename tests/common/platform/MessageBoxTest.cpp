/*
 * Checks the process-wide message-box service reached through MessageBoxes(). With no dialog
 * installed, Show returns the most cautious answer its buttons allow. A TMessageBoxRecorder in
 * scope captures each message and answers from its queued list.
 */
#include <gtest/gtest.h>

#include "common/platform/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"

namespace lecture {
namespace {

TEST(MessageBoxTest, WithoutADialogEveryQuestionGetsItsCautiousAnswer) {
  struct RCase {
    TMsgButtons Buttons;
    TMsgResult Expected;
  };
  // Cancel wherever the buttons offer it, No for a plain yes/no, and Ok only when it is the sole
  // choice.
  const RCase cases[] = {{TMsgButtons::Ok, TMsgResult::Ok},
                         {TMsgButtons::OkCancel, TMsgResult::Cancel},
                         {TMsgButtons::YesNo, TMsgResult::No},
                         {TMsgButtons::YesNoCancel, TMsgResult::Cancel}};
  for (auto& c : cases)
    EXPECT_EQ(MessageBoxes().Show("delete?", "prompt", TMsgIcon::Question, c.Buttons), c.Expected);
}

TEST(MessageBoxTest, AnInstalledRecorderSeesEveryMessageUntilItGoes) {
  {
    test::TMessageBoxRecorder recorder;
    recorder.Answers = {TMsgResult::Cancel};
    EXPECT_EQ(
        MessageBoxes().Show("确定删除选定的书签吗？", "提示", TMsgIcon::Question, TMsgButtons::OkCancel),
        TMsgResult::Cancel);
    // Answers held a single entry, already used, so this second question gets Ok from the
    // recorder.
    EXPECT_EQ(MessageBoxes().Show("again", "提示", TMsgIcon::Question, TMsgButtons::OkCancel),
              TMsgResult::Ok);
    ASSERT_EQ(recorder.Messages.size(), 2u);
    EXPECT_EQ(recorder.Messages[0].Text, "确定删除选定的书签吗？");
    EXPECT_EQ(recorder.Messages[0].Caption, "提示");
  }
  // With the recorder gone, the cautious default for OkCancel applies again.
  EXPECT_EQ(MessageBoxes().Show("after", "x", TMsgIcon::None, TMsgButtons::OkCancel), TMsgResult::Cancel);
}

}  // namespace
}  // namespace lecture
