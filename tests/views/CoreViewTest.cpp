/*
 * Tests the view core: CView's handler callbacks, states, focus and hit data; the single and multi
 * view holders; CContainerView's drawing, mouse routing, Tab, default and cancel keys, sizing and
 * state passing; and CWindow's hit delivery, modal loop, focus chain and window list. Views are
 * built either without a window under a local handler, or inside StWindow-owned windows driven
 * through RunLoopUntil. The modal-loop tests post framework messages that act inside ProcessModal,
 * and StWatchdog wakes the test thread from a second thread if the loop would sleep on, so the
 * test fails rather than hangs. The quit test runs in a child process because quitting ends the
 * whole application.
 */
#include "ViewTest.h"
#include "CScrollerView.h"
#include "CWindowList.h"
#include "GraphicsTest.h"
#include "TestChild.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UError.h"
#include "UWindow_W.h"
#include <thread>

namespace {

typedef std::vector<std::string> TLog;

// A handler that counts what its view asks of it.
class CCountingHandler : public CViewHandler {
public:
	// Only counts calls, so tests can tell whether SetBounds reached the handler.
	void HandleSetBounds(CView *, const SRect &) override { setBounds++; }
	void HandleRefresh(CView *, const SRect &inRect) override { refreshes.push_back(inRect); }
	void HandleHit(CView *, const SHitMsgData &inHit) override { hits.push_back(inHit); }
	int setBounds = 0;
	std::vector<SRect> refreshes;
	std::vector<SHitMsgData> hits;
};

// A view that reports a hit for every key.
class CKeyHitView : public CView {
public:
	using CView::CView;
	// Every key reports a hit and is claimed, so one key both queues a hit and gives a modal loop
	// its input.
	bool KeyDown(const SKeyMsgData &) override
	{
		Hit(1, 1);
		return true;
	}
};

bool Contains(const TLog &inLog, const std::string &inEntry)
{
	for (auto &e : inLog)
		if (e == inEntry) return true;
	return false;
}

// Visible and active, the state in which a container draws and routes input; tests that need keys
// raise it to focused.
CContainerView *ActiveContainer(const SRect &inBounds)
{
	CContainerView *c = new CContainerView(nullptr, inBounds);
	c->SetVisible(true);
	c->ChangeState(viewState_Active);
	return c;
}

// The child is made visible; focusability and key-taking are left to the caller.
CLogView *Child(CContainerView *inParent, const SRect &inBounds, const char *inName, TLog &ioLog)
{
	CLogView *v = new CLogView(inParent, inBounds, inName, ioLog);
	v->SetVisible(true);
	return v;
}

}

TEST(ViewBase, BoundsVisibilityAndRefreshReachTheHandlerOnlyWhenTheyShould)
{
	CCountingHandler h;
	CView v(&h, SRect(10, 10, 50, 50));
	// Unchanged bounds return false and the handler is not told.
	EXPECT_FALSE(v.SetBounds(SRect(10, 10, 50, 50)));
	EXPECT_EQ(h.setBounds, 0);
	// A refresh reaches the handler only when the view is visible and active and the rectangle
	// meets its bounds, and it is clipped to the bounds: (0, 0, 20, 100) against (10, 10, 50, 50)
	// gives (10, 10, 20, 50).
	v.Refresh(SRect(0, 0, 100, 100));
	EXPECT_TRUE(h.refreshes.empty()) << "invisible, state 1";
	v.SetVisible(true);
	v.Refresh(SRect(0, 0, 100, 100));
	EXPECT_TRUE(h.refreshes.empty()) << "state 1";
	v.ChangeState(viewState_Active);
	v.Refresh(SRect(60, 60, 90, 90));
	EXPECT_TRUE(h.refreshes.empty()) << "outside the bounds";
	v.Refresh(SRect(0, 0, 20, 100));
	ASSERT_EQ(h.refreshes.size(), 1u);
	EXPECT_EQ(h.refreshes[0], SRect(10, 10, 20, 50));
	// Moving from (10, 10, 50, 50) to (20, 10, 60, 50) refreshes the union (10, 10, 60, 50),
	// clipped to the new bounds as (20, 10, 60, 50).
	EXPECT_TRUE(v.SetBounds(SRect(20, 10, 60, 50)));
	EXPECT_EQ(h.setBounds, 1);
	EXPECT_EQ(h.refreshes.back(), SRect(20, 10, 60, 50)) << "the union, clipped to the new bounds";
	v.SetHandler(nullptr);
}

TEST(ViewBase, HitDataUpTo256Bytes)
{
	CCountingHandler h;
	CView v(&h, SRect(0, 0, 10, 10));
	v.mID = 7;
	v.mCommandID = 9;
	// 257 bytes, so the over-limit call below still reads inside the array.
	u8 data[257] = {1, 2, 3};
	v.Hit(1, 2, 3, data, 256);
	ASSERT_EQ(h.hits.size(), 1u);
	EXPECT_EQ(h.hits[0].view, &v);
	EXPECT_EQ(h.hits[0].id, 7u);
	EXPECT_EQ(h.hits[0].cmd, 9u);
	EXPECT_EQ(h.hits[0].dataSize, 256);
	EXPECT_EQ(h.hits[0].data[2], 3);
	// One byte over the 256-byte limit raises an error and delivers nothing.
	ExpectError(1, 2, [&] { v.Hit(1, 0, 0, data, 257); });
	EXPECT_EQ(h.hits.size(), 1u);
	v.SetHandler(nullptr);
	v.Hit(1, 0, 0, data, 100000);	// no handler: nothing at all
}

TEST(ViewBase, TabFocusAndMouseButtonFlags)
{
	// Tab takes focus only when the view can focus and is visible, enabled and active; a focused
	// view returns false and drops to active, and a blocked view stays blocked.
	struct SCase {
		bool canFocus, visible, enabled;
		u16 state;
		bool result;
		u16 after;
	} cases[] = {
		{true, true, true, viewState_Active, true, viewState_Focused},
		{true, true, true, viewState_Focused, false, viewState_Active},
		{false, true, true, viewState_Active, false, viewState_Active},
		{true, false, true, viewState_Active, false, viewState_Active},
		{true, true, false, viewState_Active, false, viewState_Active},
		{true, true, true, viewState_Blocked, false, viewState_Blocked},
	};
	for (auto &c : cases) {
		CView v(nullptr, SRect(0, 0, 10, 10));
		v.SetCanFocus(c.canFocus);
		v.SetVisible(c.visible);
		v.SetEnable(c.enabled);
		v.ChangeState(c.state);
		EXPECT_EQ(v.TabFocusNext(), c.result);
		EXPECT_EQ(v.mState, c.after);
	}
	CView v(nullptr, SRect(0, 0, 10, 10));
	// A press with this button value leaves no button flag set.
	v.MouseDown(MouseAt(1, 1, 161));
	EXPECT_FALSE(v.IsMouseButtonDown());
	v.MouseDown(MouseAt(1, 1, mouseButton_Right));
	EXPECT_TRUE(v.mIsRightMouseBtnDown);
	v.MouseUp(MouseAt(1, 1, mouseButton_Right));
	EXPECT_FALSE(v.IsMouseButtonDown());
}

TEST(ViewHolders, SingleHolderOwnsOneView)
{
	TLog log;
	CSingleViewContainer holder;
	// Setting null on an empty holder and detaching from it both leave it empty and give null.
	holder.SetView(nullptr);
	EXPECT_EQ(holder.DetachView(), nullptr);
	CLogView *a = new CLogView(&holder, SRect(0, 0, 5, 5), "a", log);
	CView *v;
	u32 i = 0;
	// The cursor starts at 0 and is 1 after the only view; at the end GetNextView returns false
	// and sets the view to null.
	EXPECT_TRUE(holder.GetNextView(v, i));
	EXPECT_EQ(v, a);
	EXPECT_EQ(i, 1u);
	EXPECT_FALSE(holder.GetNextView(v, i));
	EXPECT_EQ(v, nullptr);
	CLogView *b = new CLogView(nullptr, SRect(0, 0, 5, 5), "b", log);
	// Replacing the view deletes the old one, as the log shows.
	holder.SetView(b);
	EXPECT_EQ(log, TLog({"a:deleted"}));
	// Detaching hands ownership back, so the test deletes b itself.
	EXPECT_EQ(holder.DetachView(), b);
	EXPECT_EQ(holder.mView, nullptr);
	delete b;
}

TEST(ViewHolders, MultiHolderKeepsOrderAndOwnership)
{
	TLog log;
	CMultiViewContainer first, second;
	CLogView *a = new CLogView(&first, SRect(0, 0, 5, 5), "a", log);
	CLogView *b = new CLogView(&first, SRect(0, 0, 5, 5), "b", log);
	CLogView *c = new CLogView(&first, SRect(0, 0, 5, 5), "c", log);
	CView *v;
	u32 i = 0;
	std::vector<CView *> seen;
	while (first.GetNextView(v, i)) seen.push_back(v);
	EXPECT_EQ(seen, std::vector<CView *>({a, b, c}));
	// The cursor ends one past the last of the three views.
	EXPECT_EQ(i, 4u);
	// Removing a view the holder does not have changes nothing.
	second.RemoveView(a);
	EXPECT_EQ(first.mViewList.GetItemCount(), 3u);
	// Deleting a child takes it out of its holder's list.
	delete b;
	EXPECT_EQ(first.mViewList.GetItemCount(), 2u);
	// Installing moves c out of first, so a view is in only one list at a time.
	second.InstallView(c);
	EXPECT_EQ(first.mViewList.GetItemCount(), 1u);
	EXPECT_EQ(second.mViewList.GetItem(1), c);
	log.clear();
}

TEST(ContainerView, ChildrenDrawBottomToTopInsideTheirBounds)
{
	TLog log;
	CContainerView *c = ActiveContainer(SRect(10, 10, 60, 60));
	CLogView *a = Child(c, SRect(0, 0, 30, 30), "a", log);
	CLogView *b = Child(c, SRect(20, 20, 40, 40), "b", log);
	// Never made visible, so it must not draw.
	CLogView *hidden = new CLogView(c, SRect(0, 0, 50, 50), "hidden", log);
	a->mColor = {0xFFFF, 0, 0};
	b->mColor = {0, 0, 0xFFFF};
	StImage img(100, 100);
	Clear(img, kWhite);
	// Child bounds are relative to the container at (10, 10), so a covers 10..40 and b covers
	// 30..50 in the image; (35, 35) is in both and b, added later, is on top.
	c->Draw(img, SRect(0, 0, 100, 100), 32);
	EXPECT_EQ(log, TLog({"a:draw", "b:draw"}));
	EXPECT_EQ(PixelAt(img, 15, 15), kRed);
	EXPECT_EQ(PixelAt(img, 35, 35), kBlue) << "the later child is on top";
	EXPECT_EQ(PixelAt(img, 55, 55), kWhite) << "a container paints no background";
	log.clear();
	// The update (55, 55, 60, 60) meets neither a (10..40) nor b (30..50).
	c->Draw(img, SRect(55, 55, 60, 60), 32);
	EXPECT_TRUE(log.empty()) << "children outside the update are not drawn";
	(void)hidden;
	delete c;
}

TEST(ContainerView, APressReachesTheTopmostChildAndItsReleaseThatChild)
{
	TLog log;
	CContainerView *c = ActiveContainer(SRect(10, 10, 110, 110));
	CLogView *a = Child(c, SRect(0, 0, 30, 30), "a", log);
	Child(c, SRect(20, 20, 40, 40), "b", log);
	CLogView *off = Child(c, SRect(60, 60, 90, 90), "off", log);
	off->SetEnable(false);
	// (35, 35) lies in both a and b, so the later child b, on top, gets the press.
	c->MouseDown(MouseAt(35, 35));
	EXPECT_EQ(a->mLastLoc.x, 0) << "a got nothing";
	// The move to (15, 15) leaves b and enters a, yet the release still goes to b, which holds the
	// press.
	c->MouseMove(MouseAt(15, 15));
	c->MouseUp(MouseAt(15, 15));
	EXPECT_EQ(log, TLog({"b:enter", "b:down", "b:leave", "a:enter", "b:up"}));
	log.clear();
	// (80, 80) lies in the disabled child off, which sees the pointer enter but gets no press or
	// release.
	c->MouseDown(MouseAt(80, 80));
	c->MouseUp(MouseAt(80, 80));
	EXPECT_EQ(log, TLog({"a:leave", "off:enter"})) << "a disabled child gets no press and no release";
	delete c;
}

TEST(ContainerView, EachButtonReleaseGoesToTheChildThatGotItsPress)
{
	TLog log;
	CContainerView *c = ActiveContainer(SRect(0, 0, 100, 100));
	Child(c, SRect(0, 0, 30, 30), "a", log);
	CLogView *b = Child(c, SRect(50, 50, 80, 80), "b", log);
	c->MouseDown(MouseAt(5, 5, mouseButton_Left));
	c->MouseDown(MouseAt(60, 60, mouseButton_Right));
	log.clear();
	// The release is over b, but it is the left button, pressed on a, so a gets it.
	c->MouseUp(MouseAt(60, 60, mouseButton_Left));
	EXPECT_EQ(log, TLog({"a:up"}));
	c->MouseUp(MouseAt(60, 60, mouseButton_Right));
	EXPECT_EQ(log, TLog({"a:up", "b:up"}));
	// Two buttons down on one child that is then deleted: no release may reach it.
	c->MouseDown(MouseAt(60, 60, mouseButton_Left));
	c->MouseDown(MouseAt(60, 60, mouseButton_Right));
	delete b;
	log.clear();
	c->MouseUp(MouseAt(60, 60, mouseButton_Left));
	c->MouseUp(MouseAt(60, 60, mouseButton_Right));
	EXPECT_TRUE(log.empty());
	// No press records may be left once both releases are handled.
	EXPECT_EQ(c->mMouseDataCount, 0);
	delete c;
}

TEST(ContainerView, TabWrapsBothWaysOverTheFocusableChildren)
{
	TLog log;
	CContainerView *c = ActiveContainer(SRect(0, 0, 100, 100));
	CLogView *views[4];
	const char *names[] = {"a", "b", "c", "d"};
	for (int i = 0; i < 4; i++) {
		// Children 20 apart in a row; c cannot focus, so Tab goes a, b, d and wraps to a.
		views[i] = Child(c, SRect(i * 20, 0, i * 20 + 10, 10), names[i], log);
		views[i]->SetCanFocus(i != 2);
	}
	c->ChangeState(viewState_Focused);
	auto tab = [&](bool back) { return c->KeyDown(Key(kKey_Tab, 9, back ? kMod_Shift : 0)); };
	CView *expected[] = {views[0], views[1], views[3], views[0]};
	for (CView *v : expected) {
		EXPECT_TRUE(tab(false));
		EXPECT_EQ(c->mFocusView, v);
		EXPECT_EQ(v->mState, viewState_Focused);
	}
	EXPECT_TRUE(tab(true));
	EXPECT_EQ(c->mFocusView, views[3]) << "Shift-Tab on the first goes to the last";
	EXPECT_EQ(views[0]->mState, viewState_Active);
	// With d focused, next wraps to a and previous is b, skipping c.
	EXPECT_EQ(c->GetNextTabView(), views[0]);
	EXPECT_EQ(c->GetPrevTabView(), views[1]);
	// Deleting the focus view clears the container's focus.
	delete views[3];
	EXPECT_EQ(c->mFocusView, nullptr);
	EXPECT_TRUE(tab(false));
	EXPECT_EQ(c->mFocusView, views[0]) << "after the focus view went, Tab starts at the first child";
	delete c;
}

// The focus path runs through every container down to the view Tab chose, so keys reach that view.
TEST(ContainerView, KeysReachAViewTabbedToInsideANestedContainer)
{
	TLog log;
	CContainerView *root = ActiveContainer(SRect(0, 0, 100, 100));
	CLogView *first = Child(root, SRect(0, 0, 10, 10), "first", log);
	CContainerView *inner = new CContainerView(root, SRect(20, 0, 60, 40));
	inner->SetVisible(true);
	CLogView *deep = Child(inner, SRect(0, 0, 10, 10), "deep", log);
	first->SetCanFocus(true);
	deep->SetCanFocus(true);
	deep->mTakesKeys = true;
	root->ChangeState(viewState_Focused);
	auto tab = [&]() { return root->KeyDown(Key(kKey_Tab, 9)); };
	EXPECT_TRUE(tab());
	EXPECT_EQ(root->mFocusView, first);
	// The second Tab picks inner, which was never set to focus, and focuses deep inside it.
	EXPECT_TRUE(tab());
	EXPECT_EQ(root->mFocusView, inner);
	EXPECT_EQ(inner->mState, viewState_Focused);
	EXPECT_EQ(deep->mState, viewState_Focused);
	log.clear();
	// Space goes down the focus path to deep.
	EXPECT_TRUE(root->KeyDown(Key(kKey_Space, ' ')));
	EXPECT_EQ(log, TLog({"deep:key"}));
	EXPECT_TRUE(tab()) << "wraps to the first";
	EXPECT_EQ(root->mFocusView, first);
	EXPECT_EQ(inner->mState, viewState_Active);
	EXPECT_EQ(deep->mState, viewState_Active);
	delete root;
}

TEST(ContainerView, ReturnAndEscapeReachTheDefaultAndCancelViews)
{
	TLog log;
	CContainerView *c = ActiveContainer(SRect(0, 0, 100, 100));
	CLogView *ok = Child(c, SRect(0, 0, 10, 10), "ok", log);
	CLogView *cancel = Child(c, SRect(20, 0, 30, 10), "cancel", log);
	ok->mTakesKeys = cancel->mTakesKeys = true;
	c->mDefaultView = ok;
	c->mCancelView = cancel;
	// An active container does not handle Return; these keys need the focused state.
	EXPECT_FALSE(c->KeyDown(Key(kKey_Return))) << "not focused";
	c->ChangeState(viewState_Focused);
	EXPECT_TRUE(c->KeyDown(Key(kKey_Return)));
	EXPECT_TRUE(c->KeyDown(Key(kKey_Enter)));
	EXPECT_TRUE(c->KeyDown(Key(kKey_Escape)));
	// Command-period is handled like Escape.
	EXPECT_TRUE(c->KeyDown(Key(kKey_Period, '.', kMod_Command)));
	EXPECT_EQ(log, TLog({"ok:key", "ok:key", "cancel:key", "cancel:key"}));
	// The release of Escape also goes to the cancel view.
	c->KeyUp(Key(kKey_Escape));
	EXPECT_EQ(log.back(), "cancel:keyup");
	log.clear();
	// A hidden or disabled cancel view leaves Escape unhandled.
	cancel->SetVisible(false);
	EXPECT_FALSE(c->KeyDown(Key(kKey_Escape)));
	cancel->SetVisible(true);
	cancel->SetEnable(false);
	EXPECT_FALSE(c->KeyDown(Key(kKey_Escape)));
	EXPECT_TRUE(log.empty());
	delete c;
}

TEST(ContainerView, ChildrenFollowTheirSizingBits)
{
	TLog log;
	CContainerView *c = ActiveContainer(SRect(0, 0, 100, 100));
	// The container grows by 10 across and 20 down. With both sticky bits on an axis the child
	// moves by the growth, with only the right or bottom bit it stretches, and with none it stays
	// put: e.g. left and right gives (20, 10, 30, 20) while right alone gives (10, 10, 30, 20).
	struct SCase {
		u8 sizing;
		SRect after;
	} cases[] = {
		{0, SRect(10, 10, 20, 20)},
		{sizing_LeftSticky | sizing_RightSticky, SRect(20, 10, 30, 20)},
		{sizing_RightSticky, SRect(10, 10, 30, 20)},
		{sizing_TopSticky | sizing_BottomSticky, SRect(10, 30, 20, 40)},
		{sizing_BottomSticky, SRect(10, 10, 20, 40)},
	};
	std::vector<CLogView *> kids;
	for (auto &k : cases) {
		kids.push_back(Child(c, SRect(10, 10, 20, 20), "k", log));
		kids.back()->mSizing = k.sizing;
	}
	EXPECT_TRUE(c->SetBounds(SRect(0, 0, 110, 120)));
	for (size_t i = 0; i < kids.size(); i++) EXPECT_EQ(kids[i]->mBounds, cases[i].after) << i;
	c->MakeRectVisible(SRect(0, 0, 5, 5), 0x180);	// stops at a plain container
	delete c;
}

TEST(ContainerView, StatesPassDownWithOnlyTheFocusViewFocused)
{
	TLog log;
	CContainerView *c = ActiveContainer(SRect(0, 0, 100, 100));
	CLogView *a = Child(c, SRect(0, 0, 10, 10), "a", log);
	CLogView *b = Child(c, SRect(20, 0, 30, 10), "b", log);
	b->SetCanFocus(true);
	// Set before focusing, so the focused state passes to b alone.
	c->SetFocusView(b);
	c->ChangeState(viewState_Focused);
	EXPECT_EQ(a->mState, viewState_Active);
	EXPECT_EQ(b->mState, viewState_Focused);
	CLogView *late = Child(c, SRect(40, 0, 50, 10), "late", log);
	EXPECT_EQ(late->mState, viewState_Active) << "a child joining a focused container is active";
	c->ChangeState(viewState_Active);
	EXPECT_EQ(b->mState, viewState_Active);
	// Blocked passes to every child, including one that joined later.
	c->ChangeState(viewState_Blocked);
	EXPECT_EQ(a->mState, viewState_Blocked);
	EXPECT_EQ(late->mState, viewState_Blocked);
	EXPECT_FALSE(c->SetFocusView(a)) << "a cannot focus";
	delete c;
}

namespace {

struct StWindow {
	// The comma operator runs TestApp() first, so the application exists before the window is
	// created.
	explicit StWindow(u16 inLayer = windowLayer_Document)
		: window((TestApp(), new CWindow(SRect(100, 100, 300, 250), inLayer)))
	{
	}
	~StWindow() { delete window; }
	CWindow *window;
};

}

TEST(Window, HitsReachTheApplicationUnlessModal)
{
	CTestApp &app = TestApp();
	StWindow w;
	CView *root = new CView(w.window, SRect(0, 0, 200, 150));
	root->mID = 42;
	app.mHits.clear();
	root->Hit(1, 1);
	// A non-modal window's hit goes through the loop to the application and never into the
	// window's queue.
	EXPECT_TRUE(RunLoopUntil([&] { return !app.mHits.empty(); }));
	ASSERT_EQ(app.mHits.size(), 1u);
	EXPECT_EQ(app.mHits[0].window, w.window);
	EXPECT_EQ(app.mHits[0].id, 42u);
	EXPECT_FALSE(w.window->HasHit());

	// A hit pending for the application goes with its window.
	StWindow gone;
	CView *other = new CView(gone.window, SRect(0, 0, 10, 10));
	other->Hit(1);
	static const u32 kViewHitOnly[] = {msg_ViewHit, 0};
	// Handles only view-hit messages, so the hit is left pending for the application when its
	// window is deleted.
	UApplication::ProcessOnly(kViewHitOnly);
	delete gone.window;
	// Nulled so StWindow's destructor does not delete the window a second time.
	gone.window = nullptr;
	app.mHits.clear();
	RunLoopUntil([] { return false; }, 200);
	EXPECT_TRUE(app.mHits.empty());
}

TEST(Window, ModalHitQueue)
{
	CTestApp &app = TestApp();
	StWindow w(windowLayer_Modal);
	CView *root = new CView(w.window, SRect(0, 0, 200, 150));
	root->mID = 5;
	w.window->mIsModal = 1;
	app.mHits.clear();
	SMouseMsgData m = MouseAt(0, 0, 0);
	// A close message on a modal window queues a hit with kCloseBoxID, which comes out first.
	w.window->HandleMessage(nullptr, msg_Close, &m, sizeof(m));
	// These other messages must queue nothing.
	for (u32 ignored : {8u, 14u, 23u}) w.window->HandleMessage(nullptr, ignored, &m, sizeof(m));
	u8 data[3] = {7, 8, 9};
	root->Hit(3, 1, 0, data, 3);
	// Waits for two queued hits: the close box, then root's hit behind it.
	EXPECT_TRUE(RunLoopUntil([&] { return w.window->HasHit() && w.window->mHitQueue.mHead->mNext; }));
	EXPECT_EQ(w.window->GetHitID(), (u32)kCloseBoxID);
	SHitMsgData hit;
	// Preset to a nonzero size, so the expected 0 shows that GetHit writes the field.
	hit.dataSize = 99;
	ASSERT_TRUE(w.window->GetHit(hit, 0));
	EXPECT_EQ(hit.id, 5u);
	EXPECT_EQ(hit.type, 3u);
	EXPECT_EQ(hit.dataSize, 0);
	// GetHitID gives 0 once the queue is empty.
	EXPECT_EQ(w.window->GetHitID(), 0u);
	EXPECT_FALSE(w.window->GetHit(hit, 10));
	EXPECT_TRUE(app.mHits.empty()) << "a modal window keeps its hits";

	root->Hit(1);
	EXPECT_TRUE(RunLoopUntil([&] { return w.window->HasHit(); }));
	delete root;
	EXPECT_FALSE(w.window->HasHit()) << "removing the root view empties the queue";
}

namespace {

HWND gKeyTarget;

// Posts a real key-down to the window, so it comes through the system queue like user input.
void PostReturnKey(void *, void *, u32, const void *, u32)
{
	::PostMessageA(gKeyTarget, WM_KEYDOWN, VK_RETURN, 1);
}

CWindow *gDoomed;

void DeleteDoomed(void *, void *, u32, const void *, u32)
{
	delete gDoomed;
}

// Ends a modal loop that would otherwise wait for input that never comes.
struct StWatchdog {
	// Records the constructing thread so the waker can post to it.
	explicit StWatchdog(u32 inMillisecs) : thread(::GetCurrentThreadId())
	{
		waker = std::thread([this, inMillisecs] {
			// Only a timeout, not the destructor's signal, marks the watchdog fired and posts
			// WM_NULL to wake the waiting thread's loop.
			if (::WaitForSingleObject(stop, inMillisecs) == WAIT_TIMEOUT) {
				fired = true;
				::PostThreadMessageA(thread, WM_NULL, 0, 0);
			}
		});
	}
	// Signalling before the join lets the waker return at once when the test ended in time.
	~StWatchdog()
	{
		::SetEvent(stop);
		waker.join();
		::CloseHandle(stop);
	}
	DWORD thread;
	// Manual-reset and unsignalled at creation, so once set it stays set.
	HANDLE stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
	bool fired = false;
	std::thread waker;
};

}

TEST(Window, ModalLoopReturnsOnTheVeryInputThatQueuesItsHit)
{
	StWindow w(windowLayer_Modal);
	(new CKeyHitView(w.window, SRect(0, 0, 200, 150)))->mID = 77;
	UWindow::SetVisible(w.window->mWindow, 1);
	// Lets the window finish showing before the key is aimed at its handle.
	RunLoopUntil([] { return false; }, 100);
	gKeyTarget = _Rec(w.window->mWindow)->hwnd;
	// The key is posted by a framework message, so it arrives in the pass after the first one.
	UApplication::PostMessage(1000, nullptr, 0, 0, PostReturnKey, nullptr, nullptr);
	StWatchdog dog(kTestPatience);
	// Must return true for the hit the key queued; the hit's ID shows which view sent it.
	EXPECT_TRUE(w.window->ProcessModal());
	EXPECT_FALSE(dog.fired) << "the loop slept on after the hit was queued";
	EXPECT_EQ(w.window->GetHitID(), 77u);
}

TEST(Window, ModalLoopNoticesItsWindowDeleted)
{
	StWindow w(windowLayer_Modal);
	new CView(w.window, SRect(0, 0, 200, 150));
	gDoomed = w.window;
	// Nulled so StWindow does not delete the window that DeleteDoomed deletes.
	w.window = nullptr;
	UApplication::PostMessage(1000, nullptr, 0, 0, DeleteDoomed, nullptr, nullptr);
	StWatchdog dog(kTestPatience);
	// ProcessModal must return false once its window is deleted during the loop.
	EXPECT_FALSE(gDoomed->ProcessModal());
	EXPECT_FALSE(dog.fired);
}

namespace {

// Runs in a child process and reports through the exit code: 0 only if ProcessModal returned true
// with no hit and without the watchdog.
void QuitThenRunModal()
{
	TestApp();
	CWindow *w = new CWindow(SRect(100, 100, 200, 200), windowLayer_Modal);
	UApplication::Quit();
	StWatchdog dog(kTestPatience);
	bool alive = w->ProcessModal();
	::ExitProcess(alive && !dog.fired && !w->HasHit() ? 0 : 1);
}

// Registered during static initialisation so RunChild can start the child in this mode.
bool gQuitChild = RegisterChildMode("modal-quit", QuitThenRunModal);

}

TEST(Window, ModalLoopReturnsWhenTheProgramQuits)
{
	EXPECT_EQ(RunChild("modal-quit"), 0u);
}

// Keys that come right after a window is shown, before the loop has run again (a slow program finds them waiting
// behind the activation), reach its focus view.
TEST(Window, KeysRightAfterTheWindowIsShownReachItsFocus)
{
	TLog log;	// outlives the window, whose views log their deletion
	StWindow w;
	CContainerView *root = new CContainerView(w.window, SRect(0, 0, 200, 150));
	root->SetVisible(true);
	CLogView *field = Child(root, SRect(10, 10, 60, 30), "field", log);
	field->mTakesKeys = true;
	field->SetCanFocus(true);
	root->SetFocusView(field);
	UWindow::SetVisible(w.window->mWindow, 1);
	HWND hwnd = _Rec(w.window->mWindow)->hwnd;
	ASSERT_EQ(::GetActiveWindow(), hwnd);
	// The scan code goes in bits 16 and up of lParam with a repeat count of 1; the key-up also
	// sets the previous-state and transition bits.
	UINT scanA = ::MapVirtualKeyA('A', 0) << 16;
	::SendMessageA(hwnd, WM_KEYDOWN, 'A', scanA | 1);
	::SendMessageA(hwnd, WM_KEYUP, 'A', scanA | 1 | 0xC0000000);
	// SendMessage delivers at once, before the loop runs again.
	EXPECT_TRUE(Contains(log, "field:key"));
	EXPECT_TRUE(Contains(log, "field:keyup"));
	EXPECT_EQ(root->mState, viewState_Focused);
}

TEST(Window, DeletingAWindowWhoseViewHoldsTheCaptureIsSafe)
{
	StWindow w;
	CContainerView *root = new CContainerView(w.window, SRect(0, 0, 200, 150));
	TLog log;
	CLogView *v = Child(root, SRect(0, 0, 20, 20), "v", log);
	UWindow::SetVisible(w.window->mWindow, 1);
	// Capturing records both the captured view in the root and the framework's capture window.
	v->CaptureMouse();
	EXPECT_EQ(root->mMouseCapturedView, v);
	EXPECT_EQ(_gCaptureWindow, _Rec(w.window->mWindow));
	delete w.window;
	w.window = nullptr;
	// Deleting the window clears the capture and deletes its views.
	EXPECT_EQ(_gCaptureWindow, nullptr);
	EXPECT_TRUE(Contains(log, "v:deleted"));
}

TEST(Window, ClearingTheListDeletesTheWindowsOldestFirst)
{
	TestApp();
	static std::vector<int> sOrder;
	struct CNumbered : CWindow {
		CNumbered(int inN) : CWindow(SRect(10, 10, 50, 50), windowLayer_Document), n(inN) {}
		~CNumbered() override { sOrder.push_back(n); }
		int n;
	};
	// Counted on top of whatever windows the test application already has.
	u32 before = gWindowList.GetCount();
	for (int i = 1; i <= 3; i++) new CNumbered(i);
	EXPECT_EQ(gWindowList.GetCount(), before + 3);
	// Clearing deletes every window in creation order, 1 to 3, and leaves the list empty.
	gWindowList.ClearWindowList();
	EXPECT_EQ(sOrder, std::vector<int>({1, 2, 3}));
	EXPECT_EQ(gWindowList.GetCount(), 0u);
	// Null is neither added nor removed; both calls return 0.
	EXPECT_EQ(gWindowList.AddWindow(nullptr), 0u);
	EXPECT_EQ(gWindowList.RemoveWindow(nullptr), 0u);
}

// The focus view is the end of the foreground window's chain of focused views: through containers and scrollers,
// never a holder whose chain stops, never a window in the background.
TEST(Window, TheFocusViewIsTheEndOfTheForegroundWindowsChain)
{
	TestApp();
	TLog log;
	StWindow w;
	CContainerView *root = new CContainerView(w.window, SRect(0, 0, 200, 150));
	root->SetVisible(true);
	CContainerView *inner = new CContainerView(root, SRect(0, 0, 200, 100));
	inner->SetVisible(true);
	inner->SetCanFocus(true);
	CScrollerView *scroller = new CScrollerView(inner, SRect(0, 0, 100, 50), 0, 0);
	scroller->SetCanFocus(true);
	scroller->SetVisible(true);
	CLogView *leaf = Child(root, SRect(0, 110, 20, 130), "leaf", log);
	CLogView *content = new CLogView(scroller, SRect(0, 0, 90, 40), "content", log);
	content->SetVisible(true);
	leaf->SetCanFocus(true);
	UWindow::SetVisible(w.window->mWindow, 1);
	// Polls the loop until the focus view matches, failing if it never does.
	auto focusIs = [](CView *inWant) { return RunLoopUntil([inWant] { return CWindow::GetFocusView() == inWant; }); };
	EXPECT_TRUE(focusIs(nullptr)) << "the root holds no focus view yet";
	root->SetFocusView(leaf);
	EXPECT_TRUE(focusIs(leaf));
	root->SetFocusView(inner);
	// inner has no focus view of its own, so the chain ends without one.
	EXPECT_TRUE(focusIs(nullptr)) << "the inner container has no focus view";
	inner->SetFocusView(scroller);
	EXPECT_TRUE(focusIs(content)) << "the scroller passes its state to its content";
	StWindow front;
	CView *frontRoot = new CView(front.window, SRect(0, 0, 200, 150));
	UWindow::SetVisible(front.window->mWindow, 1);
	// The window shown last comes to the front, and its plain root view ends that window's chain.
	EXPECT_TRUE(focusIs(frontRoot)) << "the window in front has it now";
}
