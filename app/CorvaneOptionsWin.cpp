/*
 * Builds the modal options window and the first-run wizard from framework views, and moves values
 * between their controls and SMyOptions. The constructor makes five tab pages through the Make…Tab
 * methods, which store each control they create in mViews or mSoundChecks. SetInfo fills those
 * controls and GetInfo reads them back, so both depend on the constructor having run. The
 * window-kind radio groups and the icon picker are closed rings linked through mNext, and the
 * kOptionChecks and kSoundBits tables tie checks to option fields and sound bits.
 * ShowHideDateTime, ShowHideAutomaticResponseText and UpdateSoundChecks recompute enabled and
 * visible states from the current marks.
 */
#include "CorvaneOptionsWin.h"
#include "CBoxView.h"
#include "CButtonView.h"
#include "CCheckBoxView.h"
#include "CColorView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTabbedView.h"
#include "CTextView.h"
#include "CWizard.h"
#include "Corvane.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UIcon.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransport.h"
#include <algorithm>
#include <cstring>
#include <initializer_list>

// Any 28 user icons of the data file: the default one first.
const u16 kPickerIconIDs[kPickerIconCount] = {414, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140,
	141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154};

namespace {

enum { kAutoCentred = 2, kAutoReference = 4, kIconCentred = 96 };
enum : u16 { kTextBoxOptions = scrollerOpt_StandardBox };
const s32 kWidth = 400, kHeight = 326;

// The length comes from strlen, so inText must be a C string and not length-prefixed. The label is
// created inside inContainer and returned already shown.
CLabelView *AddLabel(CContainerView *inContainer, const SRect &inBounds, const char *inText, TFontDesc inFont = nullptr)
{
	CLabelView *l = new CLabelView(inContainer, inBounds, nullptr, inFont);
	l->SetText(inText, (u32)std::strlen(inText));
	l->SetVisible(true);
	return l;
}

// inID goes into mID. Checks that need a reaction get a kOptionsHit_ value, and the rest keep 0.
// The window-kind checks pass style 1 and are then joined by Ring.
CCheckBoxView *AddCheck(CContainerView *inContainer, const SRect &inBounds, const char *inTitle, u32 inID = 0,
	u16 inStyle = 0)
{
	CCheckBoxView *c = new CCheckBoxView(inContainer, inBounds);
	c->SetTitle(inTitle, (u32)std::strlen(inTitle));
	c->SetStyle(inStyle);
	c->mID = inID;
	c->SetVisible(true);
	return c;
}

// A one-line text box whose Return and Enter go to the dialog; the scroller comes back shown.
CScrollerView *AddTextBox(CContainerView *inContainer, const SRect &inBounds, CTextView **outText)
{
	CScrollerView *s = CTextView::MakeTextFieldView(inContainer, inBounds, kTextBoxOptions, outText);
	(*outText)->SetEnterKeyAction(0, 0);
	s->SetVisible(true);
	return s;
}

// Pages are created without a parent; SetTabView or AddPane attaches them afterwards.
CContainerView *NewPage(s32 inWidth, s32 inHeight)
{
	CContainerView *c = new CContainerView(nullptr, SRect(0, 0, inWidth, inHeight));
	c->SetVisible(true);
	return c;
}

// Links the checks through mNext in list order and points the last one back at the first, e.g. {a,
// b, c} gives a→b, b→c, c→a. The list must not be empty: its first element is read and prev is
// dereferenced after the loop.
void Ring(std::initializer_list<CCheckBoxView *> inChecks)
{
	CCheckBoxView *first = *inChecks.begin(), *prev = nullptr;
	for (CCheckBoxView *c : inChecks) {
		if (prev) prev->mNext = c;
		prev = c;
	}
	prev->mNext = first;
}

// inText is length-prefixed, with byte 0 as the count and the characters after it. A null pointer
// sets empty text.
void SetText(CTextView *inView, const u8 *inText)
{
	inView->SetText(inText ? inText + 1 : nullptr, inText ? inText[0] : 0);
}

void GetText(CTextView *inView, u8 *outText, u32 inMax)
{
	// The characters are written after byte 0 and their count is stored in byte 0, so outText
	// needs inMax + 1 bytes. The count is cut to a byte.
	outText[0] = (u8)UEditText::GetText(inView->mText, outText + 1, inMax);
}

bool IsMarked(const CCheckBoxView *inCheck) { return inCheck->mMark != 0; }

void Mark(CCheckBoxView *inCheck, bool inMark) { inCheck->SetMark(inMark ? 1 : 0); }

// A window kind's radio ring: 0 List, 1 Tree, anything else Paned.
void MarkKind(CCheckBoxView *inList, CCheckBoxView *inTree, CCheckBoxView *inPaned, u8 inKind)
{
	Mark(inList, inKind == kWindowKind_list);
	Mark(inTree, inKind == kWindowKind_tree);
	Mark(inPaned, inKind != kWindowKind_list && inKind != kWindowKind_tree);
}

// Only List and Tree are read. When neither is marked the result is the explorer kind, which
// matches MarkKind marking Paned for any other value.
u8 KindOf(CCheckBoxView *inList, CCheckBoxView *inTree)
{
	return IsMarked(inList) ? kWindowKind_list : IsMarked(inTree) ? kWindowKind_tree : kWindowKind_explorer;
}

// Writes the size as decimal text, so textSize 12 gives "12" with n = 2, and sets both colour
// swatches.
void SetColorRow(const SMyColorRow &inRow, const SMyColorInfo &inColors)
{
	char size[16];
	u32 n = UText::Format(size, sizeof(size), "%lu", (unsigned long)inColors.textSize);
	inRow.size->SetText(size, n);
	inRow.col->SetColor(inColors.textColor);
	inRow.backCol->SetColor(inColors.backColor);
}

// The size is read as the C rules read a number (so "010" is 8); beyond 16 bits it stays at the most.
void GetColorRow(const SMyColorRow &inRow, SMyColorInfo &outColors)
{
	// Only the first 64 bytes of the size box are parsed.
	char text[64];
	u32 n = UEditText::GetText(inRow.size->mText, text, sizeof(text));
	u32 size = UText::TextToUInteger(text, n, 0, 0);
	outColors.textSize = (u16)std::min<u32>(size, 0xFFFF);
	outColors.textColor = inRow.col->mColor;
	outColors.backColor = inRow.backCol->mColor;
}

// The sound checks and the bits of the file's 20 sound bytes they stand for.
struct SSoundBit {
	const char *label;
	u8 byte, bit;
};
// Byte and bit follow WriteSound's layout, where the 16-bit flag word is little-endian at byte 16.
// Flag bit 8 (error) therefore lands in byte 17 bit 0, and byte 0 holds the magnetic windows
// value. Entry 0 is the master check that UpdateSoundChecks uses to enable the others.
const SSoundBit kSoundBits[kSoundCheckCount] = {{"Play Sounds for:", 16, 0}, {"Chat", 16, 1},
	{"File transfer complete", 16, 3}, {"Private Message", 16, 4}, {"Join", 16, 5}, {"Leave", 16, 6},
	{"Logged in", 16, 7}, {"Error", 17, 0}, {"Chat Invitation", 17, 1}, {"Magnetic Windows", 0, 0}};
// The right edge of each check's bounds, one per kSoundBits row, sized to its label.
const s32 kSoundRight[kSoundCheckCount] = {208, 216, 290, 250, 216, 216, 216, 216, 220, 290};
enum { kSoundBytes = 20 };

// The checks of one option each, and the options they stand for.
struct SOptionCheck {
	// These are pointers to members, so SetInfo and GetInfo copy every row with one loop over
	// mViews and SMyOptions. A row added here makes both of them move that option.
	CCheckBoxView *CMyOptionsWin::SViews::*check;
	bool SMyOptions::*option;
};
const SOptionCheck kOptionChecks[] = {
	{&CMyOptionsWin::SViews::showPrivMsgAtBack, &SMyOptions::bShowPrivMsgAtBack},
	{&CMyOptionsWin::SViews::queueTransfers, &SMyOptions::bQueueTransfers},
	{&CMyOptionsWin::SViews::showJoinLeave, &SMyOptions::bShowJoinLeaveInChat},
	{&CMyOptionsWin::SViews::showDateTime, &SMyOptions::bShowDateTime},
	{&CMyOptionsWin::SViews::browseFolders, &SMyOptions::bBrowseFolders},
	{&CMyOptionsWin::SViews::toolbarButtonsTop, &SMyOptions::bToolbarButtonsTop},
	{&CMyOptionsWin::SViews::showTooltips, &SMyOptions::bShowTooltips},
	{&CMyOptionsWin::SViews::magneticWindows, &SMyOptions::bMagneticWindows},
	{&CMyOptionsWin::SViews::refusePrivateMsg, &SMyOptions::bRefusePrivateMsg},
	{&CMyOptionsWin::SViews::refusePrivateChat, &SMyOptions::bRefusePrivateChat},
	{&CMyOptionsWin::SViews::automaticResponse, &SMyOptions::bAutomaticResponse},
	{&CMyOptionsWin::SViews::useHttp, &SMyOptions::bUseHttp}};
}

// ---- Icon picker ----

CMyIconPickView::CMyIconPickView(CViewHandler *inHandler, const SRect &inBounds, s32 inIconID)
	: CView(inHandler, inBounds), mIcon(nullptr), mMark(false), mNext(nullptr)
{
	mIcon = UIcon::Load(inIconID);
}

CMyIconPickView::~CMyIconPickView()
{
	// Releases the icon loaded in the constructor.
	UIcon::Release(mIcon);
}

// When marked, draws a 2-pixel dark gray frame inset by one pixel. It then overdraws the top and
// left edges in white and the bottom and right edges in mid gray for a bevelled look. The icon is
// drawn last, on top of the frame, within the bounds.
void CMyIconPickView::Draw(TImage inImage, const SRect &, u32)
{
	if (mMark) {
		SRect r(mBounds.left + 1, mBounds.top + 1, mBounds.right - 1, mBounds.bottom - 1);
		UGraphics::SetPenSize(inImage, 2);
		UGraphics::SetInkColor(inImage, color_GrayD);
		UGraphics::FrameRect(inImage, r);
		UGraphics::SetPenSize(inImage, 1);
		UGraphics::SetInkColor(inImage, color_White);
		UGraphics::FillRect(inImage, SRect(r.left, r.top, r.right, r.top + 1));
		UGraphics::FillRect(inImage, SRect(r.left, r.top, r.left + 1, r.bottom));
		UGraphics::SetInkColor(inImage, color_Gray8);
		UGraphics::FillRect(inImage, SRect(r.left, r.bottom - 1, r.right, r.bottom));
		UGraphics::FillRect(inImage, SRect(r.right - 1, r.top, r.right, r.bottom));
	}
	UIcon::Draw(mIcon, inImage, mBounds, kIconCentred, 0);
}

void CMyIconPickView::SetMark(bool inMark)
{
	// Refreshes only on a real change, so repeated calls with the same value cause no redraw.
	if (mMark == inMark) return;
	mMark = inMark;
	Refresh();
}

// Acts as one radio choice within the ring. A click on the marked swatch keeps it marked;
// otherwise every other swatch reached through mNext is cleared before this one is marked. The
// walk stops on returning to this view or on a null link, so an unlinked swatch just marks itself.
void CMyIconPickView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	if (mMark) return;
	for (CMyIconPickView *v = mNext; v && v != this; v = v->mNext) v->SetMark(false);
	SetMark(true);
}

// Lays the swatches out 7 per row, 35 pixels apart, each 32 x 32. For example, n = 9 gives column
// 2, row 1, so left 120 and top 95. Each swatch is linked to the next as it is made, and the last
// is linked back to the first, closing the ring MouseDown walks.
CMyOptIconTab::CMyOptIconTab(CViewHandler *inHandler) : CContainerView(inHandler, SRect(0, 0, 340, 230)), mIcons()
{
	AddLabel(this, SRect(40, 15, 300, 50), "Choose an icon to appear next to your name in user lists:");
	for (u32 n = 0; n < kPickerIconCount; n++) {
		s32 left = 50 + 35 * (s32)(n % 7), top = 60 + 35 * (s32)(n / 7);
		mIcons[n] = new CMyIconPickView(this, SRect(left, top, left + 32, top + 32), kPickerIconIDs[n]);
		mIcons[n]->SetVisible(true);
		if (n) mIcons[n - 1]->mNext = mIcons[n];
	}
	mIcons[kPickerIconCount - 1]->mNext = mIcons[0];
	SetVisible(true);
}

// On a fresh tab nothing is marked, so one call leaves at most the matching swatch marked. An id
// not in kPickerIconIDs leaves none marked, and GetIconID then gives 0.
void CMyOptIconTab::SetIconID(u16 inID)
{
	for (u32 n = 0; n < kPickerIconCount; n++)
		if (kPickerIconIDs[n] == inID) mIcons[n]->SetMark(true);
}

u16 CMyOptIconTab::GetIconID() const
{
	for (u32 n = 0; n < kPickerIconCount; n++)
		if (mIcons[n]->mMark) return kPickerIconIDs[n];
	return 0;
}

// ---- Options window ----

CMyOptionsWin::CMyOptionsWin()
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Modal), mTabs(nullptr), mViews(), mSoundChecks()
{
	// The title is length-prefixed, like every tab and button title below.
	UWindow::SetTitle(mWindow, (const u8 *)"\x07" "Options");
	CContainerView *root = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	root->SetVisible(true);
	// Tabs are numbered from 1 in the order AddTab adds them, so tab 1 is General and tab 5 is
	// Advanced.
	mTabs = new CTabbedView(root, SRect(10, 10, 390, 280));
	mTabs->SetFont(fd_Default9);
	for (const char *title : {"\x07" "General", "\x04" "Icon", "\x07" "Display", "\x05" "Sound", "\x08" "Advanced"})
		mTabs->AddTab((const u8 *)title);
	mTabs->SetTabView(1, MakeGeneralTab());
	// Kept in mViews so the chosen icon can be set and read; the tab view holds it as its page.
	mViews.iconTab = new CMyOptIconTab(nullptr);
	mTabs->SetTabView(2, mViews.iconTab);
	mTabs->SetTabView(3, MakeDisplayTab());
	mTabs->SetTabView(4, MakeSoundTab());
	mTabs->SetTabView(5, MakeAdvancedTab());
	mTabs->SetCurrentTab(1);
	mTabs->SetVisible(true);
	SButtons pair[2] = {{kOptionsHit_Save, (const u8 *)"\x04" "Save", buttonOpt_Default, nullptr},
		{kOptionsHit_Cancel, (const u8 *)"\x06" "Cancel", buttonOpt_Cancel, nullptr}};
	// Save and Cancel share the strip from 210 to 390 below the tabs. Save gets the default-button
	// option and Cancel the cancel option.
	CButtonView::BuildButtons(root, SRect(210, 290, 390, 316), pair);
	root->SetFocusView(mTabs);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

// The controls made here are only stored in mViews; their values come later from SetInfo.
CContainerView *CMyOptionsWin::MakeGeneralTab()
{
	CContainerView *c = NewPage(380, 270);
	(new CBoxView(c, SRect(10, 130, 360, 235), boxStyle_Etched, nullptr, nullptr))->SetVisible(true);
	AddLabel(c, SRect(20, 16, 102, 32), "Your Name:");
	CScrollerView *name = AddTextBox(c, SRect(110, 10, 360, 36), &mViews.nameText);
	mViews.queueTransfers = AddCheck(c, SRect(20, 45, 370, 63), "Queue File Transfers");
	mViews.showJoinLeave = AddCheck(c, SRect(20, 65, 205, 83), "Show Join/Leave in Chat", kOptionsHit_JoinLeave);
	mViews.showDateTime = AddCheck(c, SRect(210, 65, 370, 83), "Show Date/Time");
	mViews.showPrivMsgAtBack = AddCheck(c, SRect(20, 85, 370, 103), "Show Private Messages at Back");
	mViews.browseFolders = AddCheck(c, SRect(20, 105, 370, 123), "Browse folders using a separate window");
	mViews.refusePrivateMsg = AddCheck(c, SRect(20, 140, 350, 158), "Refuse private messages");
	mViews.refusePrivateChat = AddCheck(c, SRect(20, 160, 350, 178), "Refuse private chat");
	mViews.automaticResponse = AddCheck(c, SRect(20, 180, 350, 198), "Automatic response", kOptionsHit_AutoResponse);
	mViews.automaticResponseScroll = AddTextBox(c, SRect(20, 200, 350, 226), &mViews.automaticResponseText);
	// Stays hidden until ShowHideAutomaticResponseText runs, as SetInfo does after setting the
	// marks.
	mViews.automaticResponseScroll->SetVisible(false);
	c->SetFocusView(name);
	return c;
}

CContainerView *CMyOptionsWin::MakeDisplayTab()
{
	CContainerView *c = NewPage(380, 270);
	// An empty header over the row labels keeps the four header columns in line.
	AddLabel(c, SRect(20, 10, 164, 40), "", fd_Default9BoldCenter);
	AddLabel(c, SRect(167, 10, 226, 40), "Size", fd_Default9BoldCenter);
	AddLabel(c, SRect(229, 10, 293, 40), "Text Color", fd_Default9BoldCenter);
	AddLabel(c, SRect(296, 10, 360, 40), "Back Color", fd_Default9BoldCenter);
	struct {
		const char *label;
		SMyColorRow *row;
	} rows[] = {{"Public Chat", &mViews.fontChat}, {"Private Chat", &mViews.fontPrivChat},
		{"View Text", &mViews.fontPrev}, {"News Posts", &mViews.fontNews}};
	// Rows are 32 pixels apart, so the four rows start at tops 31, 63, 95 and 127.
	s32 top = 31;
	for (const auto &r : rows) {
		AddLabel(c, SRect(20, top, 152, top + 24), r.label);
		AddTextBox(c, SRect(179, top, 214, top + 24), &r.row->size);
		// The size box gets a 9-point default font.
		r.row->size->SetFont(FontID(fontID_Default), 0, 9, 0);
		r.row->col = new CColorView(c, SRect(241, top, 281, top + 24));
		r.row->backCol = new CColorView(c, SRect(308, top, 348, top + 24));
		r.row->col->SetVisible(true);
		r.row->backCol->SetVisible(true);
		top += 32;
	}
	mViews.toolbarButtonsTop = AddCheck(c, SRect(20, 175, 184, 191), "Toolbar Buttons on Top");
	mViews.magneticWindows = AddCheck(c, SRect(20, 195, 184, 211), "Magnetic Windows");
	mViews.showTooltips = AddCheck(c, SRect(20, 215, 184, 231), "Show ToolTips");
	// Each group is an etched titled box holding three style-1 checks ringed together. Each check
	// is stored through its pointer into mViews.
	struct {
		const char *title;
		s32 left;
		CCheckBoxView **list, **tree, **paned;
	} groups[] = {{"\x05" "Files", 188, &mViews.filesList, &mViews.filesTree, &mViews.filesExpl},
		{"\x04" "News", 282, &mViews.newsList, &mViews.newsTree, &mViews.newsExpl}};
	for (const auto &g : groups) {
		(new CBoxView(c, SRect(g.left, 159, g.left + 86, 239), boxStyle_Etched, (const u8 *)g.title, fd_Default9))
			->SetVisible(true);
		*g.list = AddCheck(c, SRect(g.left + 6, 175, g.left + 80, 191), "List", 0, 1);
		*g.tree = AddCheck(c, SRect(g.left + 6, 195, g.left + 80, 211), "Tree", 0, 1);
		*g.paned = AddCheck(c, SRect(g.left + 6, 215, g.left + 80, 231), "Paned", 0, 1);
		Ring({*g.list, *g.tree, *g.paned});
	}
	return c;
}

CContainerView *CMyOptionsWin::MakeSoundTab()
{
	CContainerView *c = NewPage(570, 340);
	// Check 0 carries kOptionsHit_PlaySounds and sits further left and higher than the rest, which
	// it enables and disables.
	mSoundChecks[0] = AddCheck(c, SRect(50, 20, kSoundRight[0], 38), kSoundBits[0].label, kOptionsHit_PlaySounds);
	for (u32 i = 1; i < kSoundCheckCount; i++) {
		// Rows start at 50 and step by 20, so i = 1 gives 50 and i = 9 gives 210.
		s32 top = 50 + 20 * (s32)(i - 1);
		mSoundChecks[i] = AddCheck(c, SRect(100, top, kSoundRight[i], top + 18), kSoundBits[i].label);
	}
	return c;
}

CContainerView *CMyOptionsWin::MakeAdvancedTab()
{
	CContainerView *c = NewPage(570, 340);
	AddLabel(c, SRect(20, 15, 131, 31), "SOCKS firewall:");
	CScrollerView *firewall = AddTextBox(c, SRect(20, 35, 340, 61), &mViews.firewallText);
	AddLabel(c, SRect(20, 70, 340, 140), "If your network requires you to connect through a SOCKS firewall, ask "
		"your network administrator for the address.  If you're not sure, leave the box empty.");
	mViews.useHttp = AddCheck(c, SRect(20, 160, 340, 176), "Tunnel through HTTP proxy");
	AddLabel(c, SRect(20, 180, 340, 228), "If your network is behind a firewall, and you use an http proxy server, "
		"check this box.  (You will only be able to connect to v1.7 or newer servers)");
	c->SetFocusView(firewall);
	return c;
}

// Order matters here: every mark is set before ShowHideAutomaticResponseText, UpdateSoundChecks
// and ShowHideDateTime run, because they read the marks.
void CMyOptionsWin::SetInfo(const u8 *inName, const u8 *inFirewall, const SMyOptions &inOptions)
{
	SetText(mViews.nameText, inName);
	SetText(mViews.firewallText, inFirewall);
	for (const SOptionCheck &c : kOptionChecks) Mark(mViews.*c.check, inOptions.*c.option);
	SetText(mViews.automaticResponseText, inOptions.psAutomaticResponseText);
	ShowHideAutomaticResponseText();
	SetColorRow(mViews.fontChat, inOptions.ColorPublicChat);
	SetColorRow(mViews.fontPrivChat, inOptions.ColorPrivateChat);
	SetColorRow(mViews.fontPrev, inOptions.ColorViewText);
	SetColorRow(mViews.fontNews, inOptions.ColorNews);
	MarkKind(mViews.filesList, mViews.filesTree, mViews.filesExpl, inOptions.nFilesWindow);
	MarkKind(mViews.newsList, mViews.newsTree, mViews.newsExpl, inOptions.nNewsWindow);
	u8 sound[kSoundBytes];
	// The sound prefs are encoded into the 20-byte file layout so each check can be read by its
	// byte and bit from kSoundBits. For example, Error reads byte 17 bit 0.
	CMyPrefs::EncodeSound(inOptions.SoundPrefs, sound);
	for (u32 i = 0; i < kSoundCheckCount; i++) Mark(mSoundChecks[i], (sound[kSoundBits[i].byte] >> kSoundBits[i].bit) & 1);
	UpdateSoundChecks();
	ShowHideDateTime();
}

void CMyOptionsWin::GetInfo(u8 *outName, u8 *outFirewall, SMyOptions &outOptions)
{
	GetText(mViews.nameText, outName, kMaxNameText);
	u8 firewall[kFirewallTextMax + 1];
	// The firewall text is read into a local buffer first. CleanUpAddressText then writes the
	// result into outFirewall, with the count in byte 0.
	GetText(mViews.firewallText, firewall, kFirewallTextMax);
	outFirewall[0] = (u8)UTransport::CleanUpAddressText(addressType_InternetName, firewall + 1, firewall[0],
		outFirewall + 1, kFirewallTextMax);
	SMyOptions &o = outOptions;
	for (const SOptionCheck &c : kOptionChecks) o.*c.option = IsMarked(mViews.*c.check);
	// The response text is read only while its check is marked; otherwise outOptions keeps the
	// text it had on entry.
	if (o.bAutomaticResponse) GetText(mViews.automaticResponseText, o.psAutomaticResponseText, kAutoResponseMax);
	GetColorRow(mViews.fontChat, o.ColorPublicChat);
	GetColorRow(mViews.fontPrivChat, o.ColorPrivateChat);
	GetColorRow(mViews.fontPrev, o.ColorViewText);
	GetColorRow(mViews.fontNews, o.ColorNews);
	o.nFilesWindow = KindOf(mViews.filesList, mViews.filesTree);
	o.nNewsWindow = KindOf(mViews.newsList, mViews.newsTree);
	// Rebuilt whole from the checks: bits without one (the news sound among them) end up clear.
	u8 sound[kSoundBytes] = {};
	for (u32 i = 0; i < kSoundCheckCount; i++)
		if (IsMarked(mSoundChecks[i])) sound[kSoundBits[i].byte] |= (u8)(1u << kSoundBits[i].bit);
	CMyPrefs::DecodeSound(sound, o.SoundPrefs);
}

// The date/time check can only be changed while join/leave display is on, but its mark is kept
// either way.
void CMyOptionsWin::ShowHideDateTime()
{
	mViews.showDateTime->SetEnable(IsMarked(mViews.showJoinLeave));
}

void CMyOptionsWin::ShowHideAutomaticResponseText()
{
	// Only visibility changes. The text stays, and GetInfo still reads it whenever the check is
	// marked.
	mViews.automaticResponseScroll->SetVisible(IsMarked(mViews.automaticResponse));
}

void CMyOptionsWin::UpdateSoundChecks()
{
	// Check 0 is the master. Checks 1 onward are enabled only while it is marked, but their marks
	// are left alone and GetInfo still saves them.
	bool on = IsMarked(mSoundChecks[0]);
	for (u32 i = 1; i < kSoundCheckCount; i++) mSoundChecks[i]->SetEnable(on);
}

// ---- First-run wizard ----

CWizard *MakeFirstRunWizard(const u8 *inUserName, u16 inIconID, const u8 *inServerHost, CTextView **outName,
	CMyOptIconTab **outIcons)
{
	// Each pane is added as it is built. Any throw deletes the whole wizard and rethrows, so the
	// caller gets either a complete wizard or an exception.
	CWizard *wizard = new CWizard;
	try {
		UWindow::SetTitle(wizard->mWindow, (const u8 *)"\x13" "Welcome to Corvane!");
		CContainerView *welcome = NewPage(340, 200);
		AddLabel(welcome, SRect(40, 15, 300, 200), "Welcome To Corvane!\r\rAs a first-time user of Corvane, please "
			"complete these steps to setup your options.\r\rThe options you set will be visible to others online.");
		wizard->AddPane(welcome);

		CContainerView *name = NewPage(340, 150);
		AddLabel(name, SRect(40, 15, 300, 50), "Enter the name you will use to identify yourself to others online.");
		// The name box goes straight into *outName so the caller can read it after the run.
		CScrollerView *box = AddTextBox(name, SRect(50, 70, 290, 96), outName);
		SetText(*outName, inUserName);
		// Selects from 0 to the largest offset, which is all the text, so typing replaces the
		// proposed name.
		UEditText::SetSelect((*outName)->mText, 0, (u32)-1);
		name->SetFocusView(box);
		wizard->AddPane(name);

		*outIcons = new CMyOptIconTab(nullptr);
		(*outIcons)->SetIconID(inIconID);
		wizard->AddPane(*outIcons);

		u8 ready[256];
		// Formatted into a length-prefixed buffer: at most 255 characters follow the count byte,
		// with inServerHost inserted by the %#s directive.
		ready[0] = (u8)UText::Format(ready + 1, 255, "You are now ready to explore the Corvane Universe!\r\rWhen you "
			"click Finish, these options will be set and you will connect automatically to the %#s community.\r\r"
			"Happy Corvaning!", inServerHost);
		CContainerView *last = NewPage(340, 200);
		// The ready text is passed to the constructor. AddLabel instead passes null there and
		// calls SetText with a C string.
		CLabelView *label = new CLabelView(last, SRect(40, 15, 300, 200), ready, nullptr);
		label->SetVisible(true);
		wizard->AddPane(last);
	} catch (...) {
		delete wizard;
		throw;
	}
	return wizard;
}
