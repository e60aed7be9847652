/*
 * Checks the options window and its helpers. SetInfo fills the views from an SMyOptions, and
 * GetInfo reads them back, including the parsing, clipping and sound-bit rebuilding that happen on
 * the way out. The icon picker tab marks one swatch at a time. ApplyOptions stores the results in
 * the application and reports whether the server must be told. DoOptions, the Ctrl+F1 command and
 * the first-run wizard are driven modally through SModalProbe callbacks that answer with SendHit.
 */
#include "AppTest.h"
#include "CButtonView.h"
#include "CCheckBoxView.h"
#include "CColorView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CIconButtonView.h"
#include "CTabbedView.h"
#include "CTextView.h"
#include "CWindowList.h"
#include "CWizard.h"
#include "CorvaneOptionsWin.h"
#include "CorvaneTasks.h"
#include "UEditText.h"
#include "UMemory.h"
#include "USound.h"
#include "UTimer.h"
#include "Win.h"
#include <cstring>
#include <functional>
#include <string>

namespace {

// Sizes the string to the text and copies it with no terminator.
std::string TextOf(CTextView *inView)
{
	std::string s(UEditText::GetTextSize(inView->mText), 0);
	if (!s.empty()) UEditText::GetText(inView->mText, &s[0], (u32)s.size());
	return s;
}

// Passes the characters and their count only, so an empty std::string gives an empty box.
void SetBoxText(CTextView *inView, const std::string &inText)
{
	inView->SetText(inText.data(), (u32)inText.size());
}

// Clearing the whole struct first means every field not set below reads zero. The response text is
// length-prefixed: a length byte of 3 followed by "brb".
SMyOptions SampleOptions()
{
	SMyOptions o;
	UMemory::Clear(&o, sizeof(o));
	o.bQueueTransfers = o.bShowJoinLeaveInChat = o.bShowDateTime = o.bShowTooltips = o.bUseHttp = true;
	o.bRefusePrivateChat = o.bAutomaticResponse = true;
	o.nFilesWindow = 1;
	o.nNewsWindow = 2;
	std::memcpy(o.psAutomaticResponseText, "\x03" "brb", 4);
	o.ColorPublicChat = {{0xFFFF, 0, 0}, {0, 0, 0xFFFF}, 14};
	o.ColorPrivateChat = {{0, 0x8080, 0}, {0xFFFF, 0xFFFF, 0xFFFF}, 9};
	o.ColorNews = {{0, 0, 0}, {0xEEEE, 0xEEEE, 0xEEEE}, 12};
	o.ColorViewText = {{0x1212, 0x3434, 0x5656}, {0, 0, 0}, 50};
	o.SoundPrefs.playSounds = o.SoundPrefs.chat = o.SoundPrefs.login = o.SoundPrefs.chatInvite = 1;
	o.SoundPrefs.magneticWindows = 1;
	return o;
}

// gWindowList is indexed from 1 up to its count. Each window whose dynamic type is T, or derives
// from it, adds one; the count shows whether modal windows were removed.
template <class T> u32 CountWindowsOf()
{
	u32 n = 0;
	for (u32 i = 1; i <= gWindowList.GetCount(); i++) n += dynamic_cast<T *>(gWindowList.GetWindow(i)) != nullptr;
	return n;
}


// Four suite names over the same AppTest fixture.
typedef AppTest CMyOptionsWinTest;
typedef AppTest CMyOptIconTabTest;
typedef AppTest CMyOptionsTest;
typedef AppTest MakeFirstRunWizardTest;

}

TEST_F(CMyOptionsWinTest, LaidOutAsFiveTabsOverSaveAndCancel)
{
	CMyOptionsWin *w = new CMyOptionsWin;
	SRect b;
	// The window must be 400 by 326 in the modal layer.
	UWindow::GetBounds(w->mWindow, b);
	EXPECT_EQ(b.GetWidth(), 400);
	EXPECT_EQ(b.GetHeight(), 326);
	EXPECT_EQ(UWindow::GetLayer(w->mWindow), windowLayer_Modal);
	char title[16] = {};
	UWindow::GetTitle(w->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Options");
	// The tab view holds five tabs, with the first one current when the window opens.
	EXPECT_EQ(w->mTabs->mBounds, SRect(10, 10, 390, 280));
	EXPECT_EQ(w->mTabs->mTabCount, 5);
	EXPECT_EQ(w->mTabs->mCurrentTab, 1);
	CContainerView *root = dynamic_cast<CContainerView *>(w->mView);
	ASSERT_NE(root, nullptr);
	// Save and Cancel are found through the root's default and cancel views, not by position.
	CButtonView *save = dynamic_cast<CButtonView *>(root->mDefaultView);
	CButtonView *cancel = dynamic_cast<CButtonView *>(root->mCancelView);
	ASSERT_TRUE(save && cancel);
	EXPECT_EQ(save->mID, (u32)kOptionsHit_Save);
	EXPECT_EQ(save->mBounds, SRect(210, 291, 290, 315));
	EXPECT_EQ(cancel->mID, (u32)kOptionsHit_Cancel);
	EXPECT_EQ(cancel->mBounds, SRect(310, 291, 390, 315));
	// The checks that act at once send their view ids; the sound checks lie 20 apart from 50.
	EXPECT_EQ(w->mViews.showJoinLeave->mID, (u32)kOptionsHit_JoinLeave);
	EXPECT_EQ(w->mViews.automaticResponse->mID, (u32)kOptionsHit_AutoResponse);
	EXPECT_EQ(w->mSoundChecks[0]->mID, (u32)kOptionsHit_PlaySounds);
	EXPECT_EQ(w->mSoundChecks[9]->mBounds, SRect(100, 210, 290, 228));
	EXPECT_EQ(w->mViews.fontNews.backCol->mBounds, SRect(308, 127, 348, 151));
	EXPECT_EQ(w->mViews.filesExpl->mNext, w->mViews.filesList);
	EXPECT_EQ(w->mViews.newsList->mStyle, 1);
	delete w;
}

// Every view shows its option and reads it back; the window kinds and sound bits by their tables.
TEST_F(CMyOptionsWinTest, WhatIsFilledInIsReadBack)
{
	// There are three inputs: every option set, every option clear, and a mix that tries the lower
	// window kinds.
	SMyOptions all = SampleOptions(), none;
	UMemory::Clear(&none, sizeof(none));
	// 7 is read back as 2, because GetInfo maps every value above 1 to 2.
	none.nFilesWindow = 7;	// anything past 1 is Paned
	SMyOptions kinds = all;
	kinds.nFilesWindow = 0;
	kinds.nNewsWindow = 1;
	for (const SMyOptions *in : {&all, &none, &kinds}) {
		CMyOptionsWin *w = new CMyOptionsWin;
		w->SetInfo(P("Kestrel"), P("socks.example:1081"), *in);
		u8 name[32], firewall[256];
		SMyOptions out;
		// Filling out with 0xAB makes any field GetInfo fails to write show up as a mismatch.
		UMemory::Fill(&out, sizeof(out), 0xAB);
		// A preset response shows whether GetInfo left it alone while the automatic response was
		// off.
		std::memcpy(out.psAutomaticResponseText, "\x04" "kept", 5);
		w->GetInfo(name, firewall, out);
		EXPECT_EQ(PText(name), "Kestrel");
		EXPECT_EQ(PText(firewall), "socks.example:1081");
		EXPECT_EQ(out.bQueueTransfers, in->bQueueTransfers);
		EXPECT_EQ(out.bShowJoinLeaveInChat, in->bShowJoinLeaveInChat);
		EXPECT_EQ(out.bShowDateTime, in->bShowDateTime);
		EXPECT_EQ(out.bShowTooltips, in->bShowTooltips);
		EXPECT_EQ(out.bMagneticWindows, in->bMagneticWindows);
		EXPECT_EQ(out.bRefusePrivateChat, in->bRefusePrivateChat);
		EXPECT_EQ(out.bRefusePrivateMsg, in->bRefusePrivateMsg);
		EXPECT_EQ(out.bAutomaticResponse, in->bAutomaticResponse);
		EXPECT_EQ(out.bUseHttp, in->bUseHttp);
		// The response is read only while its check is marked.
		EXPECT_EQ(PText(out.psAutomaticResponseText), in->bAutomaticResponse ? "brb" : "kept");
		EXPECT_EQ(out.nFilesWindow, in->nFilesWindow > 1 ? 2 : in->nFilesWindow);
		EXPECT_EQ(out.nNewsWindow, in->nNewsWindow);
		EXPECT_EQ(out.ColorPublicChat.textSize, in->ColorPublicChat.textSize);
		EXPECT_EQ(out.ColorViewText.textColor.blue, in->ColorViewText.textColor.blue);
		EXPECT_EQ(out.ColorPrivateChat.backColor.red, in->ColorPrivateChat.backColor.red);
		EXPECT_EQ(out.SoundPrefs.playSounds, in->SoundPrefs.playSounds);
		EXPECT_EQ(out.SoundPrefs.chat, in->SoundPrefs.chat);
		EXPECT_EQ(out.SoundPrefs.login, in->SoundPrefs.login);
		EXPECT_EQ(out.SoundPrefs.chatInvite, in->SoundPrefs.chatInvite);
		EXPECT_EQ(out.SoundPrefs.magneticWindows, in->SoundPrefs.magneticWindows);
		delete w;
	}
}

// The sound choices are rebuilt whole from the ten checks: the news sound and every reserved bit end up clear,
// each check lands on its own bit.
TEST_F(CMyOptionsWinTest, SoundChecksRebuildTheSoundBitsWhole)
{
	CMyOptionsWin *w = new CMyOptionsWin;
	SMyOptions in;
	// Every byte set to 0xFF marks every check and sets every reserved bit.
	UMemory::Fill(&in, sizeof(in), 0xFF);
	w->SetInfo(P(""), P(""), in);
	for (CCheckBoxView *c : w->mSoundChecks) EXPECT_EQ(c->mMark, 1);
	u8 name[32], firewall[256];
	// Starting out from the all-ones input proves GetInfo clears the reserved bits rather than
	// merely leaving them.
	SMyOptions out = in;
	w->GetInfo(name, firewall, out);
	u8 bytes[20];
	// The first 20 bytes of the sound record are compared raw against the expected table.
	std::memcpy(bytes, &out.SoundPrefs, 20);
	const u8 want[20] = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFB, 0x03, 0, 0};	// bit 2 of 16: news
	EXPECT_EQ(std::string((char *)bytes, 20), std::string((const char *)want, 20));
	// One check at a time, to its bit.
	const u32 bit[10] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 0xFF};
	for (u32 i = 0; i < 10; i++) {
		// Exactly one check is marked on each pass.
		for (u32 j = 0; j < 10; j++) w->mSoundChecks[j]->SetMark(i == j);
		w->GetInfo(name, firewall, out);
		std::memcpy(bytes, &out.SoundPrefs, 20);
		// The word is assembled low byte first from bytes 16 and 17.
		u16 word = (u16)(bytes[16] | bytes[17] << 8);
		EXPECT_EQ(word, bit[i] == 0xFF ? 0 : 1u << bit[i]) << i;
		EXPECT_EQ(bytes[0], bit[i] == 0xFF ? 1 : 0) << i;
	}
	delete w;
}

// Sizes are read as the C rules read a number; what is not a number is 0; a size past 16 bits stays at the most.
TEST_F(CMyOptionsWinTest, SizeBoxesReadWithBaseZero)
{
	CMyOptionsWin *w = new CMyOptionsWin;
	struct {
		const char *text;
		u16 size;
	} cases[] = {{"12", 12}, {"010", 8}, {"0x20", 32}, {"abc", 0}, {"", 0}, {"65537", 65535}, {"99999999999", 65535}};
	for (const auto &c : cases) {
		SetBoxText(w->mViews.fontChat.size, c.text);
		u8 name[32], firewall[256];
		// Fresh options on each pass keep one case from affecting the next.
		SMyOptions out = SampleOptions();
		w->GetInfo(name, firewall, out);
		EXPECT_EQ(out.ColorPublicChat.textSize, c.size) << c.text;
	}
	delete w;
}

// The name keeps 31 characters, the firewall its first word of at most 255.
TEST_F(CMyOptionsWinTest, TheNameAndTheFirewallAreCutToWhatHoldsThem)
{
	CMyOptionsWin *w = new CMyOptionsWin;
	struct {
		// Leading spaces before the firewall are skipped, and the text stops at the first space
		// after the word.
		std::string name, firewall, wantName, wantFirewall;
	} cases[] = {
		{std::string(40, 'n'), "  socks.example  second word", std::string(31, 'n'), "socks.example"},
		{"", "", "", ""},
		{"x", std::string(300, 'f'), "x", std::string(255, 'f')},
	};
	for (const auto &c : cases) {
		SetBoxText(w->mViews.nameText, c.name);
		SetBoxText(w->mViews.firewallText, c.firewall);
		// The canary sits directly after the 32-byte name, so it keeps its 0xEE bytes only if
		// GetInfo stays within the name buffer.
		struct {
			u8 name[32];
			u8 canary[16];
		} guarded;
		std::memset(&guarded, 0xEE, sizeof(guarded));
		u8 firewall[256];
		SMyOptions out = SampleOptions();
		w->GetInfo(guarded.name, firewall, out);
		EXPECT_EQ(PText(guarded.name), c.wantName);
		EXPECT_EQ(PText(firewall), c.wantFirewall);
		EXPECT_EQ(std::string((char *)guarded.canary, 16), std::string(16, '\xEE'));
	}
	delete w;
}

TEST_F(CMyOptionsWinTest, ChecksEnableWhatDependsOnThem)
{
	CMyOptionsWin *w = new CMyOptionsWin;
	SMyOptions o = SampleOptions();
	o.bShowJoinLeaveInChat = false;
	o.bAutomaticResponse = false;
	o.SoundPrefs.playSounds = 0;
	// With join and leave, the automatic response and play sounds all off, the views that depend
	// on them start disabled or hidden.
	w->SetInfo(P("me"), P(""), o);
	EXPECT_FALSE(w->mViews.showDateTime->IsEnabled());
	EXPECT_FALSE(w->mViews.automaticResponseScroll->IsVisible());
	// Check 0 is the master sound switch; checks 1 and onward follow it.
	for (u32 i = 1; i < kSoundCheckCount; i++) EXPECT_FALSE(w->mSoundChecks[i]->IsEnabled()) << i;
	// SetMark alone changes nothing that depends on the check; the matching update method has to
	// be called afterwards.
	w->mViews.showJoinLeave->SetMark(1);
	w->ShowHideDateTime();
	EXPECT_TRUE(w->mViews.showDateTime->IsEnabled());
	w->mViews.automaticResponse->SetMark(1);
	w->ShowHideAutomaticResponseText();
	EXPECT_TRUE(w->mViews.automaticResponseScroll->IsVisible());
	w->mSoundChecks[0]->SetMark(1);
	w->UpdateSoundChecks();
	for (u32 i = 1; i < kSoundCheckCount; i++) EXPECT_TRUE(w->mSoundChecks[i]->IsEnabled()) << i;
	delete w;
}

// 28 swatches in 4 rows of 7; clicking one unmarks the one marked before; none marked reads 0.
TEST_F(CMyOptIconTabTest, OneSwatchAtATimeIsMarked)
{
	// The swatch icons are loaded from the program's resources, so the test stops if those
	// resources cannot be used.
	ASSERT_TRUE(UseProgramRez());
	CMyOptIconTab *tab = new CMyOptIconTab(nullptr);
	EXPECT_EQ(tab->mBounds, SRect(0, 0, 340, 230));
	// Swatches are 32 pixels square on a 35-pixel pitch. Index 13 is row 1, column 6, so its left
	// edge is 50 + 35 × 6 = 260 and its top is 95.
	EXPECT_EQ(tab->mIcons[0]->mBounds, SRect(50, 60, 82, 92));
	EXPECT_EQ(tab->mIcons[13]->mBounds, SRect(50 + 35 * 6, 95, 50 + 35 * 6 + 32, 127));
	EXPECT_EQ(tab->mIcons[27]->mBounds, SRect(260, 165, 292, 197));
	// The last swatch links back to the first, closing the chain.
	EXPECT_EQ(tab->mIcons[27]->mNext, tab->mIcons[0]);
	// With no swatch marked, the tab reads 0.
	EXPECT_EQ(tab->GetIconID(), 0);
	tab->SetIconID(kPickerIconIDs[5]);
	EXPECT_EQ(tab->GetIconID(), kPickerIconIDs[5]);
	tab->SetIconID(9999);	// not in the picker: the mark stays
	EXPECT_EQ(tab->GetIconID(), kPickerIconIDs[5]);
	SMouseMsgData down = {};
	down.button = mouseButton_Left;
	// A full click on swatch 20 marks it and clears the one marked earlier, swatch 5.
	tab->mIcons[20]->MouseDown(down);
	tab->mIcons[20]->MouseUp(down);
	EXPECT_EQ(tab->GetIconID(), kPickerIconIDs[20]);
	EXPECT_FALSE(tab->mIcons[5]->mMark);
	// A second press on the marked swatch leaves it marked rather than toggling it off.
	tab->mIcons[20]->MouseDown(down);	// a second click keeps it marked
	EXPECT_TRUE(tab->mIcons[20]->mMark);
	// Counts the marks across all swatches to confirm that only one is set.
	u32 marked = 0;
	for (CMyIconPickView *v : tab->mIcons) marked += v->mMark;
	EXPECT_EQ(marked, 1u);
	for (u32 n = 0; n < kPickerIconCount; n++) EXPECT_NE(tab->mIcons[n]->mIcon, nullptr) << kPickerIconIDs[n];
	delete tab;
}

// What Save changes, and whether the server must hear of it.
TEST_F(CMyOptionsTest, SavingAppliesTheOptionsAndSaysWhenTheServerMustHear)
{
	// Each case edits one of name, firewall, icon or options; changed is what ApplyOptions must
	// return, meaning the server must be told.
	struct {
		const char *what;
		std::function<void(std::string &, std::string &, u16 &, SMyOptions &)> edit;
		bool changed;
	} cases[] = {
		{"nothing", [](std::string &, std::string &, u16 &, SMyOptions &) {}, false},
		{"the icon", [](std::string &, std::string &, u16 &icon, SMyOptions &) { icon = 130; }, true},
		{"no marked icon", [](std::string &, std::string &, u16 &icon, SMyOptions &) { icon = 0; }, false},
		{"the name", [](std::string &name, std::string &, u16 &, SMyOptions &) { name = "Other"; }, true},
		{"refuse messages", [](std::string &, std::string &, u16 &, SMyOptions &o) { o.bRefusePrivateMsg = 1; }, true},
		{"the response text", [](std::string &, std::string &, u16 &, SMyOptions &o) {
			 std::memcpy(o.psAutomaticResponseText, "\x04" "away", 5); }, true},
		{"a colour", [](std::string &, std::string &, u16 &, SMyOptions &o) { o.ColorNews.textSize = 20; }, false},
		{"the firewall", [](std::string &, std::string &fw, u16 &, SMyOptions &) { fw = "socks.example"; }, false},
	};
	for (const auto &c : cases) {
		// The application's name, icon and options are reset on each pass, so every case is
		// compared against the same starting state.
		_CopyPString(mApp->mUserName, P("Kestrel"), 31);
		mApp->mIconID = 414;
		mApp->mOptions = SampleOptions();
		std::string name = "Kestrel", firewall = "";
		u16 icon = 414;
		SMyOptions o = SampleOptions();
		c.edit(name, firewall, icon, o);
		EXPECT_EQ(mApp->ApplyOptions(P(name.c_str()), P(firewall.c_str()), icon, o), c.changed) << c.what;
		EXPECT_EQ(PText(mApp->mUserName), name) << c.what;
		// An icon of 0 means no swatch was marked, so the stored 414 stays.
		EXPECT_EQ(mApp->mIconID, icon ? icon : 414) << c.what;
	}
	// The firewall's port: in the text after a colon, else 1080.
	SMyOptions o = SampleOptions();
	mApp->ApplyOptions(P("Kestrel"), P("socks.example:1081"), 414, o);
	EXPECT_EQ(mApp->mFirewallAddress.port, 0);
	// With no colon in the text, the port becomes 1080 and the name is the whole text.
	mApp->ApplyOptions(P("Kestrel"), P("socks.example"), 414, o);
	EXPECT_EQ(mApp->mFirewallAddress.port, 1080);
	EXPECT_EQ(PText(mApp->mFirewallAddress.name), "socks.example");
	// Date and time keep their old value while join and leave are off; an empty response becomes the default.
	mApp->mOptions.bShowDateTime = true;
	o.bShowJoinLeaveInChat = false;
	o.bShowDateTime = false;
	// A length byte of 0 makes the response empty, and ApplyOptions replaces it with the default
	// sentence.
	o.psAutomaticResponseText[0] = 0;
	EXPECT_TRUE(mApp->ApplyOptions(P("Kestrel"), P(""), 414, o));
	EXPECT_TRUE(mApp->mOptions.bShowDateTime);
	EXPECT_EQ(PText(mApp->mOptions.psAutomaticResponseText), "I'm not able to respond right now. Please try later!");
	// Sizes are clamped into 4 to 50 on the way in; the chat window takes its colours.
	o.ColorPublicChat.textSize = 0;
	o.ColorNews.textSize = 900;
	mApp->ApplyOptions(P("Kestrel"), P(""), 414, o);
	EXPECT_EQ(mApp->mOptions.ColorPublicChat.textSize, 4);
	EXPECT_EQ(mApp->mOptions.ColorNews.textSize, 50);
	// The toolbar's buttons move with their option.
	o.bToolbarButtonsTop = !mApp->mOptions.bToolbarButtonsTop;
	mApp->ApplyOptions(P("Kestrel"), P(""), 414, o);
	EXPECT_EQ(mApp->mToolsWin->mButtonsTop, o.bToolbarButtonsTop);
}

// The window modally: an empty name is refused with box 129 and the window stays; Save stores and writes the
// preferences; Cancel stores nothing and leaves the sound permission as it was.
TEST_F(CMyOptionsTest, AnEmptyNameIsRefusedAndCancelStoresNothing)
{
	// The preferences file is deleted first, so the later existence check can only pass if Save
	// wrote it.
	std::string prefs = ProgramFolder() + "\\Data\\Corvane Prefs";
	::DeleteFileA(prefs.c_str());
	_CopyPString(mApp->mUserName, P("Kestrel"), 31);
	// The sound permission is remembered so the test can confirm Cancel leaves it unchanged.
	bool canPlay = USound::IsCanPlay();
	u32 steps = 0;
	{
		SModalProbe probe([&](CWindow *inWin) {
			CMyOptionsWin *w = dynamic_cast<CMyOptionsWin *>(inWin);
			// Windows that already have a hit pending are skipped, so each modal pass acts once.
			if (!w || w->HasHit()) return;
			steps++;
			SetBoxText(w->mViews.nameText, "");
			w->mViews.refusePrivateMsg->SetMark(1);
			SendHit(w, kOptionsHit_Cancel);
		});
		// Cancel makes DoOptions return false, even though the name was cleared and
		// refuse-messages marked.
		EXPECT_FALSE(mApp->DoOptions());
	}
	EXPECT_GE(steps, 1u);
	EXPECT_EQ(PText(mApp->mUserName), "Kestrel");
	EXPECT_FALSE(mApp->mOptions.bRefusePrivateMsg);
	EXPECT_EQ(USound::IsCanPlay(), canPlay);
	EXPECT_EQ(CountWindowsOf<CMyOptionsWin>(), 0u);

	u32 refusals = 0;
	{
		SModalProbe probe([&](CWindow *inWin) {
			CMyOptionsWin *w = dynamic_cast<CMyOptionsWin *>(inWin);
			if (!w || w->HasHit()) return;
			refusals = mApp->CountBoxes(kMsgBox_EmptyUserName);
			// On the first pass no refusal has happened yet, so a name of one space is saved and
			// must be refused with the empty-name box.
			if (refusals == 0) {
				SetBoxText(w->mViews.nameText, " ");
				SendHit(w, kOptionsHit_Save);
			} else {
				SetBoxText(w->mViews.nameText, "New\x01Name");
				w->mViews.refusePrivateMsg->SetMark(1);
				SendHit(w, kOptionsHit_Save);
			}
		});
		EXPECT_TRUE(mApp->DoOptions());
	}
	EXPECT_EQ(refusals, 1u);
	EXPECT_EQ(PText(mApp->mUserName), "New*Name");
	EXPECT_TRUE(mApp->mOptions.bRefusePrivateMsg);
	EXPECT_NE(::GetFileAttributesA(prefs.c_str()), INVALID_FILE_ATTRIBUTES) << "Save writes the preferences";
	::DeleteFileA(prefs.c_str());
}

// A second options window under the first (Ctrl+F1 inside it) opens nothing.
TEST_F(CMyOptionsTest, OnlyOneOptionsWindowAtATime)
{
	// inner starts true, so a false result proves the nested DoOptions refused to open.
	bool inner = true;
	SModalProbe probe([&](CWindow *inWin) {
		if (!dynamic_cast<CMyOptionsWin *>(inWin)) return;
		// Opening a second options window from inside the first must return false at once.
		inner = mApp->DoOptions();
		SendHit(inWin, kOptionsHit_Cancel);
	});
	mApp->KeyCommand(1003, SKeyMsgData{0, 0, 0xB0, kMod_Control});
	EXPECT_FALSE(inner);
	EXPECT_EQ(CountWindowsOf<CMyOptionsWin>(), 0u);
}

// The wizard's panes: welcome, the name all selected, the icon marked, and ready; Finish takes the name and the
// icon and connects to the community server; Cancel changes nothing; an empty name keeps the one held.
TEST_F(CMyOptionsTest, TheWizardSetsTheNameAndIconAndConnects)
{
	// Finish connects to the default server set here, so the address must be in place before the
	// wizard runs.
	_SetDefaultServerAddress(P("127.0.0.1:1"));
	struct {
		const char *what;
		std::string typed;
		bool finish;
		std::string wantName;
		u16 wantIcon;
	} cases[] = {{"finish", "Wren\x7F", true, "Wren*", kPickerIconIDs[3]}, {"cancel", "Owl", false, "unnamed", 414},
		{"an empty name", "", true, "unnamed", kPickerIconIDs[3]}};
	for (const auto &c : cases) {
		_CopyPString(mApp->mUserName, P("unnamed"), 31);
		mApp->mIconID = 414;
		std::string shownName;
		u16 shownIcon = 0;
		u32 panes = 0;
		SModalProbe probe([&](CWindow *inWin) {
			CWizard *w = dynamic_cast<CWizard *>(inWin);
			// Panes with a pending hit are skipped, so panes counts each pane once.
			if (!w || w->HasHit()) return;
			panes++;
			if (panes == 2) {
				// On pane 2 the focused scroller holds the name box, whose whole text starts
				// selected.
				CContainerView *pane = (CContainerView *)w->mCurrentPane->view;
				CScrollerView *box = dynamic_cast<CScrollerView *>(pane->mFocusView);
				ASSERT_NE(box, nullptr);
				CTextView *name = (CTextView *)box->mView;
				shownName = TextOf(name);
				u32 start, end;
				UEditText::GetSelect(name->mText, start, end);
				EXPECT_EQ(start, 0u);
				EXPECT_EQ(end, (u32)shownName.size());
				SetBoxText(name, c.typed);
			}
			if (panes == 3) {
				// On pane 3 the tab shows the current icon before swatch 3 is pressed.
				CMyOptIconTab *icons = dynamic_cast<CMyOptIconTab *>(w->mCurrentPane->view);
				ASSERT_NE(icons, nullptr);
				shownIcon = icons->GetIconID();
				SMouseMsgData down = {};
				down.button = mouseButton_Left;
				icons->mIcons[3]->MouseDown(down);
			}
			// The cancel case stops on pane 3. The other cases press Next through pane 3 and
			// Finish on pane 4.
			if (!c.finish && panes == 3) SendHit(w, wizardHit_Cancel);
			else SendHit(w, panes < 4 ? wizardHit_Next : wizardHit_Finish);
		});
		mApp->DoWizard();
		// Every pass starts from "unnamed" and 414, so the panes must show those values.
		EXPECT_EQ(shownName, "unnamed") << c.what;
		EXPECT_EQ(shownIcon, 414) << c.what;
		EXPECT_EQ(PText(mApp->mUserName), c.wantName) << c.what;
		EXPECT_EQ(mApp->mIconID, c.wantIcon) << c.what;
		EXPECT_EQ(mApp->mTpt != nullptr, c.finish) << c.what;
		if (c.finish) {
			EXPECT_EQ(mApp->mBasePortNum, 1u);
			EXPECT_EQ(PText(mApp->mServerName), "127.0.0.1");
		}
		EXPECT_EQ(CountWindowsOf<CWizard>(), 0u);
		// Disconnecting between cases leaves no transport behind for the next case.
		mApp->DoDisconnect();
	}
}

TEST_F(MakeFirstRunWizardTest, FourPanesUnderItsTitle)
{
	CTextView *name = nullptr;
	CMyOptIconTab *icons = nullptr;
	// The call hands back the wizard plus its name view and icon tab through the last two
	// arguments.
	CWizard *w = MakeFirstRunWizard(P("Finch"), kPickerIconIDs[2], P("community.example"), &name, &icons);
	char title[32] = {};
	UWindow::GetTitle(w->mWindow, title, sizeof(title) - 1);
	EXPECT_STREQ(title, "Welcome to Corvane!");
	u32 panes = 0;
	// The panes form a ring, so the test walks next from the head until it comes back around to
	// the head.
	SMyViewLink *link = w->mHeadPane;
	do {
		panes++;
		link = link->next;
	} while (link != w->mHeadPane);
	EXPECT_EQ(panes, 4u);
	EXPECT_EQ(TextOf(name), "Finch");
	EXPECT_EQ(name->mReturnKeyAction, 0u);
	EXPECT_EQ(icons->GetIconID(), kPickerIconIDs[2]);
	// The head's prev is the last pane; the label is its item 1 in the view list.
	CLabelView *ready = dynamic_cast<CLabelView *>(((CContainerView *)w->mHeadPane->prev->view)->mViewList.GetItem(1));
	ASSERT_NE(ready, nullptr);
	// The label text is copied raw, without a terminator. It must begin with the ready sentence
	// and contain the server name.
	std::string text(UMemory::GetSize(ready->mText), 0);
	UMemory::Read(ready->mText, 0, &text[0], (u32)text.size());
	EXPECT_NE(text.find("community.example"), std::string::npos) << text;
	EXPECT_EQ(text.find("You are now ready to explore the Corvane Universe!"), 0u);
	delete w;
}
