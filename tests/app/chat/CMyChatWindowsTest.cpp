/*
 * Creates the old public chat window and checks that its title is "Chat", that ClearText empties
 * its transcript, that it accepts a colour setting and that its send entry has the id 1004.
 */
#include "ChatTest.h"
#include "../AppInput.h"
#include "CMyOldChatWin.h"
#include "CTextView.h"
#include "UWindow.h"

TEST_F(AppTest, PublicChatWindowTitledAndCleared)
{
	CMyOldChatWin *w = new CMyOldChatWin;
	char title[16] = {};
	UWindow::GetTitle(w->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Chat");
	w->mViews.allText->SetText("hello", 5);
	w->ClearText();
	EXPECT_EQ(TextOf(w->mViews.allText), "");
	SMyColorInfo colors = {{0xFFFF, 0, 0}, {0, 0, 0}, 200};
	w->SetTextColor(colors);
	EXPECT_EQ(w->mViews.sendText->mID, 1004u);
	delete w;
}
