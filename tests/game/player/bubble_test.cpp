#include "engine/scene/label3d.h"
#include "game/chat_bubble.h"
#include "player_fixture.h"

// The bubble stands over the rig's top, or at the default height without a
// rig, and shows what the player says.
TEST_F(PlayerTest, ChatBubbleStandsOverTheRig) {
  for (const bool with_rig : {true, false}) {
    Player* p = spawn(engine::vec3(0.0f, 0.7f, 0.0f), with_rig);
    ChatBubble* bubble = p->chat_bubble();
    ASSERT_TRUE(bubble) << with_rig;
    EXPECT_EQ(bubble->name(), "ChatBubble");
    EXPECT_NEAR(bubble->position().y, with_rig ? 0.5 + 0.55 : 2.4, 1e-5) << with_rig;
    EXPECT_FALSE(bubble->is_visible());
    p->show_chat(QStringLiteral(" on my way "));
    EXPECT_TRUE(bubble->is_visible());
    EXPECT_EQ(bubble->text_node()->text(), "on my way");
    p->queue_free();
    frames(1);
  }
}
