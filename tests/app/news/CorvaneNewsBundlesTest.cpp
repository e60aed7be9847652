// News bundles against the peer: the root in each style, listings in both formats, browsing in place or in new
// windows, the tree's bundles on demand, categories to their article lists, deleting and creating, the explorer's
// arrow keys, the buttons' access and the start-up path.
#include "NewsSession.h"
#include "CButtonView.h"
#include "CIconButtonView.h"
#include "CMyNewFolderWin.h"
#include "CMyNewsArticleTreeWin.h"
#include "CMyNewsCategoryExplWin.h"
#include "CMyNewsCategoryListWin.h"
#include "CMyNewsCategoryTreeWin.h"
#include "CMyNewsReadHistory.h"
#include "CMyNewsTasks.h"
#include "CorvaneNews.h"
#include "UKeyboard.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UWindow.h"

namespace {

struct SRow {
	std::string name;
	u8 type;
	bool unread;
	u32 level;
};

std::vector<SRow> RowsOf(CMyItemsWin *inWin)
{
	std::vector<SRow> rows;
	auto add = [&](const SNewsCatItm *i, u32 level) {
		rows.push_back({std::string((const char *)i->name + 1, i->name[0]), i->type, i->unread != 0, level});
	};
	if (auto *list = dynamic_cast<CMyNewsCategoryListWin *>(inWin))
		for (u32 i = 1; i <= list->NewsList()->mList.GetItemCount(); i++) add(list->NewsList()->mList.GetItem(i), 1);
	if (auto *tree = dynamic_cast<CMyItemsTreeWin<SNewsCatItm> *>(inWin))
		for (u32 i = 1; i <= tree->mTreeView->GetTreeCount(); i++)
			add(tree->mTreeView->GetTreeItem(i), tree->mTreeView->GetTreeItemLevel(i));
	return rows;
}

std::vector<std::string> Names(CMyItemsWin *inWin)
{
	std::vector<std::string> names;
	for (const SRow &r : RowsOf(inWin)) names.push_back(r.name);
	return names;
}

CMyNewsCategoryTreeView *TreeOf(CMyItemsWin *inWin)
{
	auto *tree = dynamic_cast<CMyItemsTreeWin<SNewsCatItm> *>(inWin);
	return tree ? static_cast<CMyNewsCategoryTreeView *>(tree->mTreeView) : nullptr;
}

const std::vector<SPeerNewsItem> kRoot = {PeerNewsCategory("Talk", 3, 1, 5), PeerNewsBundle("General", 2),
	PeerNewsCategory("quiet", 0, 2, 0)};

}	// namespace

TEST_F(CMyNewsSession, NewsOpensTheRootBundleInEachStyleOnce)
{
	Connect();
	for (u32 style : {kNewsStyle_List, kNewsStyle_Tree, kNewsStyle_Explorer}) {
		SCOPED_TRACE(style);
		size_t before = Requests(370).size();
		CMyItemsWin *win = OpenRoot(style, kRoot);
		ASSERT_NE(nullptr, win);
		auto requests = Requests(370);
		ASSERT_EQ(before + 1, requests.size());
		EXPECT_FALSE(requests.back().hasPath);	// no 325 for the root
		EXPECT_EQ("", requests.back().problem);
		EXPECT_EQ(style == kNewsStyle_List, dynamic_cast<CMyNewsCategoryListWin *>(win) != nullptr);
		EXPECT_EQ(style == kNewsStyle_Tree, dynamic_cast<CMyNewsCategoryTreeWin *>(win) != nullptr);
		EXPECT_EQ(style == kNewsStyle_Explorer, dynamic_cast<CMyNewsCategoryExplWin *>(win) != nullptr);
		EXPECT_EQ("News", WinTitle(win));
		EXPECT_TRUE(UWindow::IsVisible(win->mWindow));
		// Sorted by name, case folded; the category with articles and no history is unread, the empty one not.
		std::vector<SRow> rows = RowsOf(win);
		ASSERT_EQ(3u, rows.size());
		EXPECT_EQ("General", rows[0].name);
		EXPECT_EQ("quiet", rows[1].name);
		EXPECT_FALSE(rows[1].unread);
		EXPECT_EQ("Talk", rows[2].name);
		EXPECT_TRUE(rows[2].unread);
		EXPECT_FALSE(NewsWin(win)->mViews.parentFolder->IsEnabled());
		// Again: the window comes forward and nothing is asked.
		mApp->DoShowNewsWin();
		EXPECT_EQ(1u, mApp->mCategoryWinList.GetItemCount());
		mApp->DoCloseAllNewsWindows();
		EXPECT_EQ(0u, mApp->mCategoryWinList.GetItemCount());
		mApp->ClearCacheLists();
	}
	EXPECT_EQ(3u, Requests(370).size());
}

TEST_F(CMyNewsSession, AnOlderListingCutByAOneByteEntryKeepsAndCountsWhatCameBefore)
{
	Connect();
	TBytes list = CPeerFields()
					  .Add(320, PeerOldNewsItemField(10, "zeta"))
					  .Add(320, PeerOldNewsItemField(1, "Alpha"))
					  .Add(320, PeerOldNewsItemField(1, ""))
					  .Add(320, PeerOldNewsItemField(255, "never"))
					  .Bytes();
	for (u32 style : {kNewsStyle_List, kNewsStyle_Tree}) {
		SCOPED_TRACE(style);
		mApp->mOptions.nNewsWindow = (u8)style;
		mPeer.ExpectNews(370);
		mPeer.ReplyFields(list);
		Mark();
		mApp->DoShowNewsWin();
		ASSERT_TRUE(PeerDone());
		CMyItemsWin *win = nullptr;
		ASSERT_TRUE(Loop([&] { return (win = mApp->GetRootNewsFolderWin()) && Names(win).size() == 2; }));
		EXPECT_EQ((std::vector<std::string>{"Alpha", "zeta"}), Names(win));
		// The view counts the rows it holds: the second can be selected, no status line shows.
		EXPECT_TRUE(SelectName(win, "zeta"));
		u8 name[256];
		EXPECT_EQ(kNewsType_OldCategory, NewsWin(win)->GetSelectedItemName(name, nullptr));
		if (auto *l = dynamic_cast<CMyNewsCategoryListWin *>(win)) {
			EXPECT_EQ(2u, l->NewsList()->GetItemCount());
			EXPECT_TRUE(l->NewsList()->IsItemSelected(2));
			EXPECT_EQ(kStatus_None, l->NewsList()->mStatus);
		} else {
			EXPECT_EQ(2u, TreeOf(win)->GetItemCount());
			EXPECT_EQ(kStatus_None, TreeOf(win)->mStatus);
		}
		// The older types: no Delete button for them.
		SelectName(win, "Alpha");
		EXPECT_FALSE(NewsWin(win)->mViews.trash->IsVisible());
		mApp->DoCloseAllNewsWindows();
		mApp->ClearCacheLists();
	}
}

TEST_F(CMyNewsSession, ABundleOpensInPlaceOrInANewWindowAndComesBackFromTheCache)
{
	Connect();
	CMyItemsWin *root = OpenRoot(kNewsStyle_List, kRoot);
	ASSERT_NE(nullptr, root);
	TBytes general = NewsPath({"General"});
	// A double-click with the option off browses in place.
	Serve370({PeerNewsCategory("Inside", 1, 7, 1)});
	ASSERT_TRUE(SelectName(root, "General"));
	Hit(root, kCmd_NewsListView, itemHit_Open);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return Names(root) == std::vector<std::string>{"Inside"}; }));
	EXPECT_TRUE(root->IsPathEqual(general.data(), (u32)general.size()));
	EXPECT_EQ("General", WinTitle(root));
	EXPECT_EQ((std::vector<std::string>{"General"}), Requests(370).back().path);
	EXPECT_TRUE(NewsWin(root)->mViews.parentFolder->IsEnabled());
	// Open Parent from a first-level bundle, option off: the window becomes the root again, from the cache.
	Hit(root, kCmd_GoBack, 1);
	EXPECT_TRUE(root->IsRoot());
	EXPECT_EQ("News", WinTitle(root));
	EXPECT_EQ(3u, Names(root).size());
	// With Alt a second window opens, filled from the cache; opening it again brings it forward.
	SelectName(root, "General");
	Hit(root, kCmd_NewsListView, itemHit_Open, kMod_Alt);
	ASSERT_EQ(2u, mApp->mCategoryWinList.GetItemCount());
	CMyItemsWin *second = mApp->GetNewsFolderWinByPath(general.data(), (u32)general.size(), 0);
	ASSERT_NE(nullptr, second);
	EXPECT_NE(root, second);
	EXPECT_EQ((std::vector<std::string>{"Inside"}), Names(second));
	Hit(root, kCmd_NewsListView, itemHit_Open, kMod_Alt);
	EXPECT_EQ(2u, mApp->mCategoryWinList.GetItemCount());
	// With the option on, the reverse: no Alt opens a new window (here: the open one comes forward).
	mApp->mOptions.bBrowseFolders = true;
	Hit(root, kCmd_NewsListView, itemHit_Open);
	EXPECT_EQ(2u, mApp->mCategoryWinList.GetItemCount());
	EXPECT_TRUE(root->IsRoot());
	EXPECT_EQ(2u, Requests(370).size());
	// Refresh passes the cache over.
	Serve370({PeerNewsCategory("Inside", 1, 7, 1), PeerNewsBundle("More", 0)});
	Hit(second, kCmd_Refresh, 1);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return Names(second).size() == 2; }));
}

TEST_F(CMyNewsSession, TheTreeFetchesABundleOnExpansionOnlyWhileItHasNoChildren)
{
	Connect();
	CMyItemsWin *win = OpenRoot(kNewsStyle_Tree, {PeerNewsBundle("Full", 1), PeerNewsBundle("Hollow", 0)});
	ASSERT_NE(nullptr, win);
	CMyNewsCategoryTreeView *tree = TreeOf(win);
	auto expand = [&](u32 inIndex, const std::vector<SPeerNewsItem> &inItems) {
		Serve370(inItems);
		tree->SetDisclosure(inIndex, disclosure_Expanded);
		return PeerDone();
	};
	ASSERT_TRUE(expand(1, {PeerNewsCategory("Child", 2, 3, 1)}));
	ASSERT_TRUE(Loop([&] { return tree->GetTreeCount() == 3; }));
	EXPECT_EQ((std::vector<std::string>{"Full"}), Requests(370).back().path);
	EXPECT_EQ(2u, RowsOf(win)[1].level);
	tree->SetDisclosure(1, disclosure_Collapsed);
	tree->SetDisclosure(1, disclosure_Expanded);
	EXPECT_EQ(2u, Requests(370).size());	// it has children: not fetched again
	u32 hollow = 3;
	ASSERT_TRUE(expand(hollow, {}));
	TBytes hollowPath = NewsPath({"Hollow"});
	ASSERT_TRUE(Loop([&] { return mApp->SearchCacheBundleList(hollowPath.data(), (u32)hollowPath.size()) != nullptr; }));
	tree->SetDisclosure(hollow, disclosure_Collapsed);
	mApp->ClearCacheLists();
	ASSERT_TRUE(expand(hollow, {}));	// still no children: fetched at each expansion
	EXPECT_EQ(4u, Requests(370).size());
	// A listing of a bundle this tree does not hold changes nothing.
	StFieldData fields;
	TBytes item = PeerNewsItemField(PeerNewsBundle("Stray", 0));
	UFieldData::AddField(fields, 323, item.data(), (u32)item.size());
	TBytes elsewhere = NewsPath({"Elsewhere"});
	NewsWin(win)->SetContent(elsewhere.data(), (u32)elsewhere.size(), fields, false);
	EXPECT_EQ(3u, tree->GetTreeCount());
}

TEST_F(CMyNewsSession, ACategoryOpensItsThreadsOnceWithItsReadList)
{
	Connect();
	CMyItemsWin *root = OpenRoot(kNewsStyle_Tree, kRoot);
	ASSERT_NE(nullptr, root);
	SPeerArticle a1, a2, a3, a4;
	a1.id = 1, a1.title = "Root";
	a2.id = 2, a2.parent = 1, a2.title = "Reply";
	a3.id = 3, a3.parent = 2, a3.title = "Deeper";
	a4.id = 4, a4.title = "Picture", a4.flavors = {};
	CMyNewsArticleTreeWin *list = OpenCategory(root, "Talk", PeerArticleListData({a1, a2, a3, a4}, -1, "Talk"));
	ASSERT_NE(nullptr, list);
	auto r = Requests(371);
	ASSERT_EQ(1u, r.size());
	EXPECT_EQ((std::vector<std::string>{"Talk"}), r[0].path);
	EXPECT_EQ("", r[0].problem);
	EXPECT_EQ("Talk", WinTitle(list));
	CMyNewsArticleTreeView *view = list->Articles();
	ASSERT_EQ(4u, view->GetTreeCount());
	EXPECT_EQ(disclosure_Collapsed, view->GetDisclosure(1));	// a thread root starts collapsed
	EXPECT_EQ(disclosure_Expanded, view->GetDisclosure(2));	// a deeper reply expanded
	EXPECT_EQ(3u, view->GetTreeItemLevel(3));
	EXPECT_EQ(2u, view->GetItemCount());	// two thread roots shown
	ASSERT_NE(nullptr, view->mReadList);
	EXPECT_EQ(4u, view->mReadList->mTotalCount);
	u8 name[256];
	SGUID guid;
	EXPECT_EQ(kNewsType_Category, NewsWin(root)->GetSelectedItemName(name, &guid));
	EXPECT_EQ(view->mReadList, mApp->mNZHist->GetReadList(guid));	// the category's own
	// Again: the open window comes forward.
	Hit(root, kCmd_NewsTreeView, itemHit_Open);
	EXPECT_EQ(1u, mApp->mArticleTreeWinList.GetItemCount());
	EXPECT_EQ(1u, Requests(371).size());
	// Open Parent from the list goes to the root window.
	Hit(list, kCmd_GoBack, 1);
	EXPECT_EQ(1u, mApp->mCategoryWinList.GetItemCount());
}

TEST_F(CMyNewsSession, DeletingAsksNamesTheKindAndClosesTheWindowOfTheNewerTypesToo)
{
	Connect();
	CMyItemsWin *root = OpenRoot(kNewsStyle_List, kRoot);
	ASSERT_NE(nullptr, root);
	Serve370({});
	SelectName(root, "General");
	Hit(root, kCmd_NewsListView, itemHit_Open, kMod_Alt);
	ASSERT_TRUE(PeerDone());
	ASSERT_EQ(2u, mApp->mCategoryWinList.GetItemCount());
	ASSERT_NE(nullptr, OpenCategory(root, "Talk", PeerArticleListData({})));
	// Cancel sends nothing.
	mNewsApp->answers = {2};
	SelectName(root, "General");
	Hit(root, kCmd_Delete, 1);
	ASSERT_EQ(1u, mNewsApp->asked.size());
	EXPECT_EQ(kMsgBox_DeleteNewsItem, mNewsApp->asked[0].id);
	EXPECT_EQ("news bundle|General", mNewsApp->asked[0].text);
	// A bundle (2) and a category (3): each request names the item; each closes the item's window.
	mNewsApp->answers = {1, 1};
	ServeEmpty(380);
	Hit(root, kCmd_Delete, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(1u, mApp->mCategoryWinList.GetItemCount());
	ServeEmpty(380);
	SelectName(root, "Talk");
	Hit(root, kCmd_Delete, 1);
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ(0u, mApp->mArticleTreeWinList.GetItemCount());
	EXPECT_EQ("news item|Talk", mNewsApp->asked.back().text);
	auto r = Requests(380);
	ASSERT_EQ(2u, r.size());
	EXPECT_EQ((std::vector<std::string>{"General"}), r[0].path);
	EXPECT_EQ((std::vector<std::string>{"Talk"}), r[1].path);
	EXPECT_EQ("", r[1].problem);
	EXPECT_EQ(nullptr, mApp->SearchCacheBundleList(nullptr, 0));	// the bundle's listing is stale
}

TEST_F(CMyNewsSession, DeletingNeedsOnlyThePrivilegeOfItsKind)
{
	TBytes access(8, 0xFF);
	access[37 / 8] &= (u8)~(0x80 >> (37 % 8));	// no "Can Delete News Bundles"
	Connect(151, access);
	CMyItemsWin *root = OpenRoot(kNewsStyle_List, kRoot);
	ASSERT_NE(nullptr, root);
	SelectName(root, "General");
	EXPECT_FALSE(NewsWin(root)->mViews.trash->IsVisible());
	mApp->DoNewsFldrTrash(P("General"), nullptr, 0, kNewsType_Bundle);
	ASSERT_EQ(1u, mNewsApp->CountBoxes(1002));
	EXPECT_EQ("You are not allowed to delete news bundles.", mNewsApp->boxes.back().text);
	EXPECT_TRUE(mNewsApp->asked.empty());
	SelectName(root, "Talk");
	EXPECT_TRUE(NewsWin(root)->mViews.trash->IsVisible());
	mNewsApp->answers = {2};
	Hit(root, kCmd_Delete, 1);
	EXPECT_EQ(1u, mNewsApp->asked.size());
	// Nothing selected: no Delete button.
	dynamic_cast<CMyNewsCategoryListWin *>(root)->NewsList()->DeselectAll();
	EXPECT_FALSE(NewsWin(root)->mViews.trash->IsVisible());
	EXPECT_TRUE(Requests(380).empty());
}

TEST_F(CMyNewsSession, NewCategoriesAndBundlesAreNamedInTheirDialog)
{
	Connect();
	CMyItemsWin *root = OpenRoot(kNewsStyle_Tree, kRoot);
	ASSERT_NE(nullptr, root);
	// The command runs the dialog; the script types the name and presses Return.
	auto name = [&](u32 inCmd, const std::string &inName, std::string &outTitle) {
		CScript script([] {
			if (CMyNewFolderWin *w = FindWindow<CMyNewFolderWin>()) SendHit(w, kNewFolderHit_Cancel);
		});
		script.Then([] { return IsFocused(FindWindow<CMyNewFolderWin>()); })
			.Do([&] {
				outTitle = WinTitle(FindWindow<CMyNewFolderWin>());
				PostType(FindWindow<CMyNewFolderWin>(), inName);
			})
			.Then([] { return FindWindow<CMyNewFolderWin>()->mViews.createBtn->IsEnabled(); })
			.Do([] { PostKey(FindWindow<CMyNewFolderWin>(), kKey_Return, 13); });
		Hit(root, inCmd, 1);
		return !script.mRescued;
	};
	std::string title;
	ServeEmpty(382);
	TreeOf(root)->DeselectAllTreeItems();
	ASSERT_TRUE(name(kCmd_NewNewsCategory, "Fresh", title));
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ("Create News Category", title);
	auto cats = Requests(382);
	ASSERT_EQ(1u, cats.size());
	EXPECT_EQ("Fresh", cats[0].name);
	EXPECT_FALSE(cats[0].hasPath);	// made in the root
	EXPECT_EQ("", cats[0].problem);
	EXPECT_EQ(nullptr, mApp->SearchCacheBundleList(nullptr, 0));	// the root's listing is stale
	// A bundle inside the selected bundle.
	ServeEmpty(381);
	SelectName(root, "General");
	ASSERT_TRUE(name(kCmd_NewFolder, "Sub", title));
	ASSERT_TRUE(PeerDone());
	EXPECT_EQ("Create News Folder", title);
	auto bundles = Requests(381);
	ASSERT_EQ(1u, bundles.size());
	EXPECT_EQ("Sub", bundles[0].name);
	EXPECT_EQ((std::vector<std::string>{"General"}), bundles[0].path);
	EXPECT_EQ("", bundles[0].problem);
}

TEST_F(CMyNewsSession, TheExplorerFetchesOnlyTheCategoryWhereTheArrowKeysRest)
{
	Connect();
	std::vector<SPeerNewsItem> five;
	for (u8 i = 1; i <= 5; i++) five.push_back(PeerNewsCategory("Cat " + std::to_string(i), 1, i, 1));
	CMyItemsWin *win = OpenRoot(kNewsStyle_Explorer, five);
	ASSERT_NE(nullptr, win);
	auto *expl = static_cast<CMyNewsCategoryExplWin *>(win);
	CMyNewsCategoryTreeView *tree = expl->NewsTree();
	SPeerArticle a;
	a.id = 7, a.title = "Only";
	Serve371(PeerArticleListData({a}, -1, "Cat 5"));
	SKeyMsgData down = {0, 0, kKey_Down, 0};
	for (int i = 0; i < 5; i++) tree->KeyDown(down);	// far faster than 500 ms apart
	EXPECT_EQ(5u, tree->GetFirstSelectedTreeItem());
	EXPECT_TRUE(Requests(371).empty());
	EXPECT_EQ(kStatus_Empty, expl->mArticleTreeView->mStatus);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return expl->mArticleTreeView->GetTreeCount() == 1; }));
	auto r = Requests(371);
	ASSERT_EQ(1u, r.size());
	EXPECT_EQ((std::vector<std::string>{"Cat 5"}), r[0].path);
	// A selection by click (no arrow key lately) fetches at once.
	tree->mKeyDownTime = 0;
	Serve371(PeerArticleListData({}, -1, "Cat 2"));
	tree->SelectAndShow(2);
	EXPECT_EQ(kStatus_Loading, expl->mArticleTreeView->mStatus);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return expl->mArticleTreeView->mStatus == kStatus_Empty; }));
	EXPECT_EQ((std::vector<std::string>{"Cat 2"}), Requests(371).back().path);
	// A bundle selected: no article buttons.
	EXPECT_TRUE(expl->mNewViews.newArt->IsEnabled());
	EXPECT_FALSE(expl->mNewViews.replArt->IsEnabled());
}

TEST_F(CMyNewsSession, AStartupPathThatNamesACategoryListsItsBundleAndOpensIt)
{
	Connect();
	mApp->mOptions.nNewsWindow = kNewsStyle_List;
	// The path as a bundle fails; its bundle (the root) is listed and the category opened there.
	mPeer.ExpectNews(370);
	mPeer.ReplyFields(CPeerFields().Add(100, std::string("No such bundle.")).Bytes(), 1);
	Serve370(kRoot);
	Serve371(PeerArticleListData({}));
	TBytes path = NewsPath({"Talk"});
	new CMyStartupGetNewsCatListTask(path.data(), (u32)path.size(), nullptr);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return mApp->mArticleTreeWinList.GetItemCount() == 1; }));
	auto r = Requests(370);
	ASSERT_EQ(2u, r.size());
	EXPECT_EQ((std::vector<std::string>{"Talk"}), r[0].path);
	EXPECT_FALSE(r[1].hasPath);
	EXPECT_EQ((std::vector<std::string>{"Talk"}), Requests(371).at(0).path);
	EXPECT_EQ(0u, mNewsApp->CountBoxes(1002));
	// A category that is not there either.
	mApp->DoCloseAllNewsWindows();
	mApp->ClearCacheLists();
	mPeer.ExpectNews(370);
	mPeer.ReplyFields(CPeerFields().Bytes(), 1);
	Serve370(kRoot);
	TBytes missing = NewsPath({"Missing"});
	new CMyStartupGetNewsCatListTask(missing.data(), (u32)missing.size(), nullptr);
	ASSERT_TRUE(PeerDone());
	ASSERT_TRUE(Loop([&] { return mNewsApp->CountBoxes(1002) == 1; }));
	EXPECT_EQ("The specified category could not be found.", mNewsApp->boxes.back().text);
}
