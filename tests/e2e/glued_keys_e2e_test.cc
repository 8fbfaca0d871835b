#include <filesystem>

#include "scenario.h"

namespace kelmar::testing {
namespace {

class GluedKeysE2e : public AtThePrompt {};

// GNU screen sends Esc and an Enter pressed soon after it in one piece, as Alt-Enter is sent:
// the answer is erased, then the empty answer ends the run on the title screen.
TEST_F(GluedKeysE2e, EscAndEnterInOneReadEraseTheAnswerThenEnterIt) {
  session.Send("zzz");
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert: zzz")) << session.Dump();
  session.Send("\x1b\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
}

}  // namespace
}  // namespace kelmar::testing
