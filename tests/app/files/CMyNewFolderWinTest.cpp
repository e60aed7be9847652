/*
 * Tests the new-folder name dialog by running its real modal loop and steering it from inside with
 * a CScript. Each Then waits for a condition, and its Do then posts typing or keys, or copies
 * dialog state into locals. Run returns only when the dialog closes, so checks on those locals
 * come after it. Each test expects mRescued to stay false, meaning every step ran without Rescue
 * having to close the dialog.
 */
#include "../AppTest.h"
#include "../AppInput.h"
#include "CMyNewFolderWin.h"
#include "CButtonView.h"
#include "UKeyboard.h"
#include "UWindow.h"
#include <string>

namespace {

typedef AppTest CMyNewFolderWinTest;

CMyNewFolderWin *Win() { return FindWindow<CMyNewFolderWin>(); }
// False both when no dialog is open and when its Create button is disabled.
bool CreateEnabled() { return Win() && Win()->mViews.createBtn->IsEnabled(); }

// Ends whatever dialog is still up, so a broken loop fails the test instead of hanging it.
void Rescue()
{
	if (CMyNewFolderWin *w = Win()) {
		SHitMsgData hit = {};
		hit.id = kNewFolderHit_Cancel;
		w->Hit(hit);
	}
}

TEST_F(CMyNewFolderWinTest, CreateFollowsTheNameAlsoAfterItWasTypedAndDeleted)
{
	u8 name[256];
	std::string title;
	bool enabledAtFirst = true, enabledAfterDelete = true;
	CScript script(Rescue);
	script.Then([] { return IsFocused(Win()); })
		.Do([&] {
			char text[64];
			// GetTitle returns the number of characters it copied, and assign takes exactly that
			// count, so the buffer needs no terminator.
			title.assign(text, UWindow::GetTitle(Win()->mWindow, text, sizeof(text)));
			enabledAtFirst = CreateEnabled();
			PostType(Win(), "x");
		})
		.Then([] { return CreateEnabled(); })
		.Do([] { PostKey(Win(), kKey_Backspace, 8); })
		.Then([] { return TextOf(Win()->mViews.nameText).empty(); })
		.Do([&] {
			// Read once Backspace has emptied the box again, after the single typed "x".
			enabledAfterDelete = CreateEnabled();
			PostType(Win(), "Docs");
		})
		.Then([] { return CreateEnabled(); })
		.Do([] { PostKey(Win(), kKey_Return, 13); });
	// Blocks in the dialog's modal loop while the script runs; it returns true only when Create
	// ends it, and name receives the entered name as a length-prefixed string.
	bool created = CMyNewFolderWin::Run(P("Enter a name for the new folder:"), P("Create Folder"), name);
	EXPECT_FALSE(script.mRescued);
	EXPECT_TRUE(created);
	EXPECT_EQ("Docs", PText(name));
	EXPECT_EQ("Create Folder", title);
	EXPECT_FALSE(enabledAtFirst);
	EXPECT_FALSE(enabledAfterDelete);
	EXPECT_EQ(nullptr, Win());
	EXPECT_FALSE(CMyNewFolderWin::IsRunning());
	EXPECT_EQ(0, mApp->mModalDepth);
}

// A slow machine hands the loop the typing and its Return at once: the Return follows the name as typed.
TEST_F(CMyNewFolderWinTest, AReturnQueuedBehindTheTypingFollowsTheName)
{
	u8 name[256];
	bool stillUp = false;
	CScript script(Rescue);
	script.Then([] { return IsFocused(Win()); })
		.Do([] {
			PostType(Win(), "x");
			// All three events are posted at once, so the Return arrives while the box is empty
			// and must leave the dialog up, as stillUp records.
			PostKey(Win(), kKey_Backspace, 8);
			PostKey(Win(), kKey_Return, 13);
		})
		.Then([] { return TextOf(Win()->mViews.nameText).empty(); })
		.Do([&] {
			stillUp = Win() != nullptr;
			PostType(Win(), "Docs");
			PostKey(Win(), kKey_Return, 13);
		});
	bool created = CMyNewFolderWin::Run(P("Enter a name for the new folder:"), P("Create Folder"), name);
	EXPECT_FALSE(script.mRescued);
	EXPECT_TRUE(stillUp);
	EXPECT_TRUE(created);
	EXPECT_EQ("Docs", PText(name));
}

TEST_F(CMyNewFolderWinTest, EscapeCancelsAndAnEmptyNameNeverCreates)
{
	// Preloaded with the length-prefixed "old" (length byte 3), so the final check that name[0] is
	// 0 shows a cancelled Run clears the name.
	u8 name[256] = {3, 'o', 'l', 'd'};
	bool again = true, stillUp = false;
	CScript script(Rescue);
	script.Then([] { return IsFocused(Win()); })
		.Do([&] {
			// A Create queued while the box is empty leaves the dialog up; so does a second Run.
			SHitMsgData hit = {};
			hit.id = kNewFolderHit_Create;
			Win()->Hit(hit);
			u8 other[256];
			// A nested Run while a dialog is already up is expected to return false and change
			// nothing.
			again = CMyNewFolderWin::Run(P("again"), nullptr, other);
		})
		.Then([&] { return (stillUp = Win() != nullptr); })
		.Do([] { PostKey(Win(), kKey_Escape, 27); });
	EXPECT_FALSE(CMyNewFolderWin::Run(P("Enter a name for the new item:"), P("New"), name));
	EXPECT_FALSE(script.mRescued);
	EXPECT_FALSE(again);
	EXPECT_TRUE(stillUp);
	EXPECT_EQ(0, name[0]);
	EXPECT_EQ(nullptr, Win());
}

TEST_F(CMyNewFolderWinTest, BuiltHiddenAndModalWithCreateDisabledAndLongNamesCut)
{
	// Built directly, without Run, to inspect its state before it is ever shown; the test deletes
	// it itself.
	CMyNewFolderWin *w = new CMyNewFolderWin(P("Name the bundle:"));
	EXPECT_FALSE(w->mViews.createBtn->IsEnabled());
	EXPECT_FALSE(UWindow::IsVisible(w->mWindow));
	EXPECT_EQ(windowLayer_Modal, UWindow::GetLayer(w->mWindow));
	std::string big(300, 'n');
	w->mViews.nameText->SetText(big.data(), (u32)big.size());
	w->UpdateCreateButton();
	EXPECT_TRUE(w->mViews.createBtn->IsEnabled());
	// Text set from code does not count as a user change.
	EXPECT_FALSE(w->mViews.nameText->mHasChanged);
	u8 name[256];
	w->GetName(name);
	// 300 characters in, 255 out: the name is cut to what a single length byte can count.
	EXPECT_EQ(std::string(255, 'n'), PText(name));
	w->mViews.nameText->SetText("", 0);
	w->UpdateCreateButton();
	EXPECT_FALSE(w->mViews.createBtn->IsEnabled());
	delete w;
}

}	// namespace
