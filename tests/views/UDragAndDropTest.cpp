/*
 * Checks the Windows drag-and-drop layer end to end. It covers how a drag's flavors are offered
 * through its COM data object, how the block readers bound what they read, how actions map to
 * effects, and how a drop target dispatches messages to the root view. SBuilt pairs a drag being
 * built with the data object made over it. Offer fills such an object the way another program
 * would. The DropTarget fixture makes a window, a CDropView and a drop target on that window. Its
 * Enter and DropAt helpers drive the target with screen points. CDropView logs each message, sets
 * the action it was told to, and on a drop runs mRead over the drag it received.
 */
#include "GraphicsTest.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UDragAndDrop.h"
#include "UDragAndDrop_W.h"
#include "UError.h"
#include "UFileSys.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UWindow.h"
#include "ViewTest.h"
#include <shellapi.h>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

const u32 kAppFlavor = 0x41424344;	// 'ABCD', carried as format 'CD'

// The bytes of the data object's answer for a format in global memory.
Bytes GetGlobal(IDataObject *inData, u16 inFormat, HRESULT *outResult = nullptr)
{
	FORMATETC f = { inFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
	STGMEDIUM m = {};
	HRESULT r = inData->GetData(&f, &m);
	if (outResult) *outResult = r;
	// A failed GetData returns empty bytes, so callers that must tell "empty" from "refused" pass
	// outResult.
	if (FAILED(r)) return {};
	const u8 *p = (const u8 *)::GlobalLock(m.hGlobal);
	Bytes b(p, p + ::GlobalSize(m.hGlobal));
	::GlobalUnlock(m.hGlobal);
	::ReleaseStgMedium(&m);
	return b;
}

HGLOBAL GlobalOf(const Bytes &inBytes)
{
	// The block is moveable, so it must be locked to get a pointer for the copy.
	HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, inBytes.size());
	UMemory::Copy(::GlobalLock(h), inBytes.data(), (u32)inBytes.size());
	::GlobalUnlock(h);
	return h;
}

// Hands a copy of the bytes to a data object as it would come from another program.
void Offer(IDataObject *inData, u16 inFormat, const Bytes &inBytes)
{
	FORMATETC f = { inFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
	STGMEDIUM m = {};
	m.tymed = TYMED_HGLOBAL;
	m.hGlobal = GlobalOf(inBytes);
	// With fRelease FALSE the data object must make its own copy, which is why the block is freed
	// here afterwards.
	ASSERT_EQ(inData->SetData(&f, &m, FALSE), S_OK);
	::GlobalFree(m.hGlobal);
}

// Builds a file-drop block: a 20-byte header whose first field, 20, is where the names start, then
// each path ending in a zero, then one more zero to end the list. For example, FileList({"C:\\a"})
// is 20 + 5 + 1 = 26 bytes, and an empty list is 21.
Bytes FileList(const std::vector<std::string> &inPaths)
{
	Bytes b = { 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
	for (auto &p : inPaths) {
		b.insert(b.end(), p.begin(), p.end());
		b.push_back(0);
	}
	b.push_back(0);
	return b;
}

// A drag being built, disposed at scope exit, with a data object over it as the system would get it.
struct SBuilt {
	// drag is declared before object, so it is already constructed when _DDNewDataObject receives
	// it. After the destructor body releases the object, the drag is disposed.
	SBuilt() : object(_DDNewDataObject(drag)) {}
	~SBuilt() { object->Release(); }
	StDrag drag;
	IDataObject *object;
};

// A root view that takes drops as told and reads them while they are over it.
class CDropView : public CView {
public:
	CDropView(CViewHandler *inHandler) : CView(inHandler, SRect(0, 0, 200, 150)) {}
	void DragEnter(const SDragMsgData &inMsg) override { Note("enter", inMsg); }
	void DragMove(const SDragMsgData &inMsg) override { Note("move", inMsg); }
	void DragLeave(const SDragMsgData &inMsg) override { Note("leave", inMsg); }
	// Reads the drag through mRead while it is still being dropped, then answers whether the drop
	// is taken.
	bool Drop(const SDragMsgData &inMsg) override
	{
		Note("drop", inMsg);
		if (mRead) mRead(inMsg.drag);
		return mAccept;
	}

	// mLog and mLocs grow together, one entry per message, so index i of each describes the same
	// call.
	std::vector<std::string> mLog;
	std::vector<SPoint> mLocs;
	u16 mAction = dragAction_Copy;
	bool mAccept = true;
	std::function<void(TDrag)> mRead;

private:
	// Sets the drag's action on every message, so the target sees the view's current mAction after
	// each dispatch.
	void Note(const char *inWhat, const SDragMsgData &inMsg)
	{
		mLog.push_back(inWhat);
		mLocs.push_back(inMsg.loc);
		UDragAndDrop::SetDragAction(inMsg.drag, mAction);
	}
};

class DropTarget : public ::testing::Test {
protected:
	// The comma expression makes TestApp() run before the window is created. Members initialise in
	// declaration order: the window, then the view it handles, then the target made on its owning
	// window.
	DropTarget()
		: mWindow((TestApp(), new CWindow(SRect(100, 100, 300, 250), windowLayer_Document))),
		  mView(new CDropView(mWindow)), mTarget(_DDNewDropTarget(mWindow->HandleGetOwningWindow()))
	{
	}
	~DropTarget() override
	{
		// The target is released before the window it was made for is deleted.
		mTarget->Release();
		delete mWindow;
	}
	// Drags the data object in at a point of the window, then drops it or leaves; answers the drop's effect.
	DWORD Enter(IDataObject *inData, s32 inX = 10, s32 inY = 20, DWORD inKeys = MK_LBUTTON)
	{
		// effect starts as the effects the source allows and comes back as the target's answer.
		DWORD effect = mAllowed;
		EXPECT_EQ(mTarget->DragEnter(inData, inKeys, Screen(inX, inY), &effect), S_OK);
		return effect;
	}
	DWORD DropAt(IDataObject *inData, s32 inX = 10, s32 inY = 20)
	{
		DWORD effect = 99;
		// Drop passes no key state. Whatever the target writes into effect is returned.
		EXPECT_EQ(mTarget->Drop(inData, 0, Screen(inX, inY), &effect), S_OK);
		return effect;
	}
	// The drop target receives screen points, so window-relative points are offset by the window's
	// bounds. With bounds at left 100 and top 100, the point (10, 20) is sent as (110, 120), and
	// the view then sees (10, 20).
	POINTL Screen(s32 inX, s32 inY)
	{
		SRect b;
		UWindow::GetBounds(mWindow->HandleGetOwningWindow(), b);
		return { b.left + inX, b.top + inY };
	}

	CWindow *mWindow;
	CDropView *mView;
	IDropTarget *mTarget;
	DWORD mAllowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK | DROPEFFECT_SCROLL;
};

}

TEST(DragFlavors, TextIsOfferedWithLineEndsAndAZero)
{
	struct {
		std::string text;
		Bytes offered;
	} cases[] = {
		{ "a\rb", { 'a', 13, 10, 'b', 0 } },
		{ "", { 0 } },
		{ "\r\r", { 13, 10, 13, 10, 0 } },
		{ "x\ny", { 'x', 10, 'y', 0 } },
	};
	for (auto &c : cases) {
		SBuilt b;
		UDragAndDrop::AddTextFlavor(b.drag, 1, c.text.data(), (u32)c.text.size());
		EXPECT_EQ(GetGlobal(b.object, 1), c.offered) << c.text;
	}
}

TEST(DragFlavors, ApplicationFlavorsCarryANativeLength)
{
	SBuilt b;
	UDragAndDrop::AddFlavor(b.drag, 1, kAppFlavor, "xyz", 3, 0);
	UDragAndDrop::AddFlavor(b.drag, 1, 0x7573724E, "", 0, 0);	// 'usrN', format 'rN'
	// An application flavor is carried under its low 16 bits as a 4-byte little-endian length
	// followed by the data, so an empty one is just four zero bytes.
	EXPECT_EQ(GetGlobal(b.object, 0x4344), (Bytes{ 3, 0, 0, 0, 'x', 'y', 'z' }));
	EXPECT_EQ(GetGlobal(b.object, 0x724E), (Bytes{ 0, 0, 0, 0 }));
	HRESULT r;
	// Asking for the flavor's high half, 0x4142, is refused with DV_E_FORMATETC.
	EXPECT_TRUE(GetGlobal(b.object, 0x4142, &r).empty());
	EXPECT_EQ(r, DV_E_FORMATETC);
}

TEST(DragFlavors, TheOfferIsListedInOrderWithEachMedium)
{
	SBuilt b;
	UDragAndDrop::AddTextFlavor(b.drag, 1, "t", 1);
	UDragAndDrop::AddFlavor(b.drag, 1, kDragFlavor_Path, "C:\\x", 4, 0);
	UDragAndDrop::AddFlavor(b.drag, 1, kDragFlavor_Picture, "p", 1, 0);
	UDragAndDrop::AddFlavor(b.drag, 1, kAppFlavor, "a", 1, 0);
	IEnumFORMATETC *e = nullptr;
	ASSERT_EQ(b.object->EnumFormatEtc(DATADIR_GET, &e), S_OK);
	FORMATETC f[4];
	ULONG got = 0;
	// Formats are listed in the order they were added. The path goes as a file medium under
	// 0x7468, and since the picture is not listed, asking for 4 yields 3 and S_FALSE.
	EXPECT_EQ(e->Next(4, f, &got), S_FALSE) << "the picture is not stored";
	ASSERT_EQ(got, 3u);
	struct { CLIPFORMAT format; DWORD tymed; } expected[] = { { 1, TYMED_HGLOBAL }, { 0x7468, TYMED_FILE },
		{ 0x4344, TYMED_HGLOBAL } };
	for (u32 i = 0; i < 3; i++) {
		EXPECT_EQ(f[i].cfFormat, expected[i].format);
		EXPECT_EQ(f[i].tymed, expected[i].tymed);
		EXPECT_EQ(f[i].dwAspect, (DWORD)DVASPECT_CONTENT);
		EXPECT_EQ(f[i].lindex, -1);
		EXPECT_EQ(f[i].ptd, nullptr);
	}
	// After Reset, skipping 2 of 3 succeeds. The clone starts at that position, so it yields the
	// third format and then nothing. Skipping 2 more past the end gives S_FALSE.
	e->Reset();
	EXPECT_EQ(e->Skip(2), S_OK);
	IEnumFORMATETC *clone = nullptr;
	ASSERT_EQ(e->Clone(&clone), S_OK);
	EXPECT_EQ(e->Skip(2), S_FALSE);
	EXPECT_EQ(clone->Next(1, f, &got), S_OK);
	EXPECT_EQ(f[0].cfFormat, 0x4344) << "the clone keeps the position";
	EXPECT_EQ(clone->Next(1, f, &got), S_FALSE);
	EXPECT_EQ(got, 0u);
	clone->Release();
	e->Release();
	// Only DATADIR_GET is served. DATADIR_SET is not implemented, and any other direction is
	// invalid.
	EXPECT_EQ(b.object->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
	EXPECT_EQ(b.object->EnumFormatEtc(7, &e), E_INVALIDARG);
}

TEST(DragFlavors, TheDataObjectAnswersOnlyWhatItHolds)
{
	SBuilt b;
	UDragAndDrop::AddFlavor(b.drag, 1, kDragFlavor_Path, "C:\\dir\\f", 9, 0);
	UDragAndDrop::AddTextFlavor(b.drag, 1, "t", 1);
	FORMATETC path = { 0x7468, nullptr, DVASPECT_CONTENT, -1, TYMED_FILE };
	FORMATETC text = { 1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
	FORMATETC textAsFile = { 1, nullptr, DVASPECT_CONTENT, -1, TYMED_FILE };
	FORMATETC textThumb = { 1, nullptr, DVASPECT_THUMBNAIL, -1, TYMED_HGLOBAL };
	// A query matches only if format, medium and aspect all match: text asked as a file, or as a
	// thumbnail, gets S_FALSE.
	EXPECT_EQ(b.object->QueryGetData(&path), S_OK);
	EXPECT_EQ(b.object->QueryGetData(&text), S_OK);
	EXPECT_EQ(b.object->QueryGetData(&textAsFile), S_FALSE);
	EXPECT_EQ(b.object->QueryGetData(&textThumb), S_FALSE);
	STGMEDIUM m = {};
	ASSERT_EQ(b.object->GetData(&path, &m), S_OK);
	EXPECT_EQ(m.tymed, (DWORD)TYMED_FILE);
	EXPECT_STREQ((const char *)m.lpszFileName, "C:\\dir\\f");
	::ReleaseStgMedium(&m);
	EXPECT_EQ(GetGlobal(b.object, 1), (Bytes{ 't', 0 })) << "releasing a medium leaves the drag's storage";

	// A block given to fill: only when it is large enough.
	HGLOBAL small = ::GlobalAlloc(GMEM_MOVEABLE, 1), large = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
	STGMEDIUM given = {};
	given.tymed = TYMED_HGLOBAL;
	given.hGlobal = small;
	// The 1-byte block cannot hold "t" and its zero, so it is refused. The zeroed 8-byte block is
	// filled with "t" and its terminator.
	EXPECT_EQ(b.object->GetDataHere(&text, &given), DV_E_FORMATETC);
	given.hGlobal = large;
	EXPECT_EQ(b.object->GetDataHere(&text, &given), S_OK);
	EXPECT_EQ(std::string((const char *)::GlobalLock(large)), "t");
	::GlobalUnlock(large);
	::GlobalFree(small);
	::GlobalFree(large);

	STGMEDIUM stream = {};
	stream.tymed = TYMED_ISTREAM;
	// A stream medium is refused with DV_E_TYMED.
	EXPECT_EQ(b.object->SetData(&text, &stream, TRUE), DV_E_TYMED);
	FORMATETC f;
	EXPECT_EQ(b.object->GetCanonicalFormatEtc(&text, &f), E_NOTIMPL);
	// ptd is nulled even though the call itself is not implemented.
	EXPECT_EQ(f.ptd, nullptr);
	DWORD conn;
	EXPECT_EQ(b.object->DAdvise(&text, 0, nullptr, &conn), OLE_E_ADVISENOTSUPPORTED);
	IUnknown *u = nullptr;
	EXPECT_EQ(b.object->QueryInterface(IID_IDropSource, (void **)&u), E_NOINTERFACE);
	// A refused interface also leaves the out pointer null.
	EXPECT_EQ(u, nullptr);
}

TEST(DragFlavors, ReadingStaysInsideTheBlock)
{
	u8 noZero[] = { 'a', 'b', 10, 'c' };
	u8 buffer[16];
	// Without a zero, reading stops at the block's end, and the LF is dropped: 'a', 'b', 10, 'c'
	// reads as "abc", 3 bytes. An offset past the data reads nothing.
	EXPECT_EQ(_DDReadTextBlock(noZero, sizeof(noZero), 0, buffer, sizeof(buffer)), 3u);
	EXPECT_EQ(std::string((char *)buffer, 3), "abc");
	EXPECT_EQ(_DDTextBlockDataSize(noZero, sizeof(noZero)), 3u);
	EXPECT_EQ(_DDReadTextBlock(noZero, sizeof(noZero), 9, buffer, sizeof(buffer)), 0u);

	struct {
		Bytes block;
		u32 offset, max, read, size;
	} sized[] = {
		{ {}, 0, 16, 0, 0 },
		{ { 1, 2 }, 0, 16, 0, 0 },
		{ { 1, 2, 3 }, 0, 16, 0, 0 },
		{ { 0xE8, 3, 0, 0, 'x', 'y' }, 0, 16, 2, 2 },	// claims 1000 bytes
		{ { 0xFF, 0xFF, 0xFF, 0xFF, 'x', 'y' }, 1, 16, 1, 2 },
		{ { 3, 0, 0, 0, 'x', 'y', 'z' }, 1, 1, 1, 3 },
		{ { 3, 0, 0, 0, 'x', 'y', 'z' }, 3, 16, 0, 3 },
		{ { 3, 0, 0, 0, 'x', 'y', 'z' }, 0xFFFFFFFE, 16, 0, 3 },
	};
	for (auto &c : sized) {
		EXPECT_EQ(_DDReadSizedBlock(c.block.data(), (u32)c.block.size(), c.offset, buffer, c.max), c.read)
			<< c.block.size() << " bytes from " << c.offset;
		EXPECT_EQ(_DDSizedBlockDataSize(c.block.data(), (u32)c.block.size()), c.size) << c.block.size();
	}

	struct {
		Bytes block;
		bool sound;
	} lists[] = {
		{ FileList({ "C:\\a" }), true },
		{ FileList({}), true },
		{ Bytes(19, 0), false },
		{ { 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0 }, false },
		{ { 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0 }, false },
		{ { 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0 }, false },
		{ { 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0 }, true },
	};
	for (auto &c : lists) EXPECT_EQ(_DDFileListIsSound(c.block.data(), (u32)c.block.size()), c.sound);
}

TEST(DragFlavors, AccentedTextComesBackAsItWent)
{
	std::string all;
	// Every byte from 0x20 to 0xFF except 0x7F goes out and comes back.
	for (u32 c = 0x20; c < 256; c++)
		if (c != 0x7F) all.push_back((char)c);
	Bytes block(_DDTextBlockSize(all.data(), (u32)all.size()));
	_DDWriteTextBlock(all.data(), (u32)all.size(), block.data());
	EXPECT_EQ(block[all.find('\x8E')], 0xE9) << "e acute goes out in the system code page";
	EXPECT_EQ(_DDTextBlockDataSize(block.data(), (u32)block.size()), all.size()) << "no byte becomes a zero";
	std::string back(all.size(), 0);
	ASSERT_EQ(_DDReadTextBlock(block.data(), (u32)block.size(), 0, &back[0], (u32)back.size()), all.size());
	for (u32 i = 0; i < all.size(); i++) {
		u8 c = (u8)all[i];
		// A byte with no entry in _UTCharMap_KLToPC cannot make the trip and returns as '?'.
		EXPECT_EQ((u8)back[i], _UTCharMap_KLToPC[c] ? c : '?') << std::hex << (int)c;
	}
	u8 fromOther[] = { 0xE9, 0x81, 0 };	// e acute, and a byte the code page leaves undefined
	u8 mapped[2];
	EXPECT_EQ(_DDReadTextBlock(fromOther, sizeof(fromOther), 0, mapped, 2), 2u);
	EXPECT_EQ(mapped[0], 0x8E);
	EXPECT_EQ(mapped[1], '?');
}

TEST(DragFlavors, PromisedFilesAreNamedInTheTempFolderByTheNameRules)
{
	char temp[MAX_PATH + 1];
	u32 tempLength = ::GetTempPathA(sizeof(temp), temp);
	struct {
		std::string name, expected;
	} cases[] = {
		{ "report.txt", "report.txt" },
		{ "..\\..\\evil.exe", "-.-..-evil.exe" },
		{ "..", "--" },
		{ "a/b:c*?", "a-b-c--" },
		{ "CON", "CON" },
	};
	for (auto &c : cases) {
		SBuilt b;
		UDragAndDrop::AddPromisedFileSysFlavor(b.drag, (u32)c.name.size(), c.name.data());
		Bytes list = GetGlobal(b.object, 15);
		// The block holds the 20-byte header, the temp path, the cleaned name, and two zeros that
		// end the name and the list. With "report.txt" that is 20 + tempLength + 10 + 2.
		ASSERT_EQ(list.size(), 20 + tempLength + c.expected.size() + 2) << c.name;
		EXPECT_EQ(Bytes(list.begin(), list.begin() + 20), Bytes({ 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
			0, 0, 0, 0 }));
		std::string path((const char *)&list[20]);
		EXPECT_EQ(path.substr(0, tempLength), std::string(temp, tempLength));
		std::string name = path.substr(tempLength);
		// A device name only has to come out different, since its replacement is not fixed here.
		// In the other names, separators, colons, asterisks and question marks become '-', and the
		// dots change as the cases show.
		if (c.name == "CON") EXPECT_NE(name, "CON") << "a device name is made safe";
		else EXPECT_EQ(name, c.expected) << c.name;
		EXPECT_EQ(name.find_first_of("\\/:*?"), std::string::npos) << c.name;
	}
	TFileSysRef folder = UDragAndDrop::GetDropFolder(nullptr);
	ASSERT_TRUE(folder);
	char path[MAX_PATH + 1];
	u32 n = _GetWinPath(folder, path, sizeof(path));
	// The drop folder's path may lack a trailing backslash, so one is added before comparing it
	// with the temp path.
	EXPECT_EQ(std::string(path, n) + (n && path[n - 1] != '\\' ? "\\" : ""), std::string(temp, tempLength))
		<< "promised files are made in the drop folder";
	UFileSys::Dispose(folder);

	SBuilt none;
	UDragAndDrop::AddPromisedFileSysFlavor(none.drag, 0, "");
	UDragAndDrop::AddPromisedFileSysFlavor(none.drag, 300, std::string(300, 'n').c_str());
	// An empty name and a 300-character name both add no flavor.
	EXPECT_EQ(UDragAndDrop::GetFlavourCount(none.drag, 1), 0u) << "no name, or one past the name limit";
}

TEST(DragFlavors, EffectsOfActions)
{
	// Actions 0 to 3 map to none, copy, move and link, and an unknown action such as 7 copies.
	struct { u16 action; u32 effect; } cases[] = { { 0, DROPEFFECT_NONE }, { 1, DROPEFFECT_COPY },
		{ 2, DROPEFFECT_MOVE }, { 3, DROPEFFECT_LINK }, { 7, DROPEFFECT_COPY } };
	for (auto &c : cases) EXPECT_EQ(_DDEffectOfAction(c.action), c.effect) << c.action;
}

TEST(DragFlavors, EffectsNarrowToWhatTheSourceAllows)
{
	const u32 kAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
	// An allowed effect is kept. Otherwise move falls back to copy, copy to link and link to move,
	// as the cases show, and NONE stays NONE, while an empty allowed set gives NONE.
	struct { u32 effect, allowed, narrowed; } cases[] = { { DROPEFFECT_MOVE, kAll, DROPEFFECT_MOVE },
		{ DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_COPY }, { DROPEFFECT_COPY, DROPEFFECT_LINK, DROPEFFECT_LINK },
		{ DROPEFFECT_LINK, DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_LINK },
		{ DROPEFFECT_LINK, DROPEFFECT_MOVE, DROPEFFECT_MOVE }, { DROPEFFECT_NONE, kAll, DROPEFFECT_NONE },
		{ DROPEFFECT_COPY, DROPEFFECT_NONE, DROPEFFECT_NONE } };
	for (auto &c : cases) EXPECT_EQ(_DDNarrowEffect(c.effect, c.allowed), c.narrowed) << c.effect << " " << c.allowed;
}

TEST(DragFlavors, DrawHiliteFramesTwoPixelsInItsBlue)
{
	StImage image(40, 30);
	Clear(image, kWhite);
	UDragAndDrop::DrawHilite(image, SRect(5, 5, 35, 25));
	const u32 kHilite = 0xCC9966;
	EXPECT_EQ(PixelAt(image, 5, 10), kHilite);
	EXPECT_EQ(PixelAt(image, 6, 10), kHilite);
	EXPECT_EQ(PixelAt(image, 7, 10), kWhite);
	EXPECT_EQ(PixelAt(image, 34, 24), kHilite);
	EXPECT_EQ(PixelAt(image, 20, 15), kWhite);
	// The frame is two pixels thick on a 30 x 20 rectangle: two rows of 30 at the top and bottom
	// give 120, and two columns over the 16 rows left give 64, 184 in all.
	EXPECT_EQ(CountPixels(image, SRect(0, 0, 40, 30), kHilite), 2u * 30 * 2 + 2u * 16 * 2);
}

TEST(DragPromise, EndsWhenTheWorkIsDone)
{
	struct SWork {
		bool *done = nullptr;
		u32 calls = 0, item = 0, flavor = 99;
	} work;
	// The work ends in a message the loop runs later, with nothing else to wake it.
	auto send = [](TDrag, u32 inItem, u32 inFlavor, void *inContext, bool *outDone) {
		SWork *w = (SWork *)inContext;
		w->calls++;
		w->item = inItem;
		w->flavor = inFlavor;
		w->done = outDone;
		UApplication::PostMessage(100, nullptr, 0, 10, [](void *inC, void *, u32, const void *, u32) {
			*((SWork *)inC)->done = true;
		}, w, nullptr);
	};
	// The work gets item 1 and flavor 0, and it is called once.
	_DDKeepPromise(send, nullptr, &work);
	EXPECT_EQ(work.calls, 1u);
	EXPECT_EQ(work.item, 1u);
	EXPECT_EQ(work.flavor, 0u);

	// Work that fails at once ends the wait.
	u32 calls = 0;
	_DDKeepPromise([](TDrag, u32, u32, void *inContext, bool *) {
		(*(u32 *)inContext)++;
		__Fail(3, 101);
	}, nullptr, &calls);
	EXPECT_EQ(calls, 1u);
}

TEST_F(DropTarget, MessagesReachTheRootViewOncePerChange)
{
	SBuilt b;
	UDragAndDrop::AddTextFlavor(b.drag, 1, "t", 1);
	mView->mAction = dragAction_Move;
	// The view's move action comes back as the move effect.
	EXPECT_EQ(Enter(b.object), (DWORD)DROPEFFECT_MOVE);
	DWORD effect = 0;
	mView->mAction = dragAction_Link;
	// The same point and keys dispatch nothing, so the earlier effect stays even though the view's
	// action changed. Moving one pixel dispatches again.
	mTarget->DragOver(MK_LBUTTON, Screen(10, 20), &effect);
	EXPECT_EQ(effect, (DWORD)DROPEFFECT_MOVE) << "same point and keys: the effect before";
	mTarget->DragOver(MK_LBUTTON, Screen(11, 20), &effect);
	EXPECT_EQ(effect, (DWORD)DROPEFFECT_LINK);
	mView->mAction = 7;
	mTarget->DragOver(MK_LBUTTON | MK_CONTROL, Screen(11, 20), &effect);
	EXPECT_EQ(effect, (DWORD)DROPEFFECT_COPY) << "other keys dispatch again; an unknown action copies";
	mTarget->DragLeave();
	// Only the moves that changed something reach the view, and leave reuses the last point, so 4
	// messages are logged.
	EXPECT_EQ(mView->mLog, (std::vector<std::string>{ "enter", "move", "move", "leave" }));
	ASSERT_EQ(mView->mLocs.size(), 4u);
	EXPECT_EQ(mView->mLocs[0].x, 10);
	EXPECT_EQ(mView->mLocs[0].y, 20);
	EXPECT_EQ(mView->mLocs[3].x, 11) << "leave at the last point";
	mAllowed = DROPEFFECT_COPY;
	mView->mAction = dragAction_Move;
	// With only copy allowed, the view's move narrows to copy.
	EXPECT_EQ(Enter(b.object), (DWORD)DROPEFFECT_COPY) << "a source that only copies";
	mTarget->DragLeave();
}

TEST_F(DropTarget, AnAcceptedDropCopiesWhateverTheAction)
{
	// Whatever action the view sets, an accepted drop answers copy, and a refused one answers
	// none.
	struct { u16 action; bool accept; DWORD effect; } cases[] = { { dragAction_Move, true, DROPEFFECT_COPY },
		{ dragAction_Link, true, DROPEFFECT_COPY }, { dragAction_Copy, false, DROPEFFECT_NONE },
		{ dragAction_None, true, DROPEFFECT_COPY } };
	for (auto &c : cases) {
		SBuilt b;
		UDragAndDrop::AddTextFlavor(b.drag, 1, "t", 1);
		mView->mLog.clear();
		mView->mAction = c.action;
		mView->mAccept = c.accept;
		Enter(b.object);
		EXPECT_EQ(DropAt(b.object), c.effect) << c.action << " " << c.accept;
		// A drop is followed by a leave.
		EXPECT_EQ(mView->mLog, (std::vector<std::string>{ "enter", "drop", "leave" }));
	}
}

TEST_F(DropTarget, ADropOfOurOwnFlavorsReadsBack)
{
	SBuilt b;
	UDragAndDrop::AddTextFlavor(b.drag, 1, "a\rb\x8E", 4);
	UDragAndDrop::AddFlavor(b.drag, 1, kAppFlavor, "xyz", 3, 0);
	UDragAndDrop::AddFlavor(b.drag, 1, kDragFlavor_Path, "C:\\p", 4, 0);
	bool read = false;
	mView->mRead = [&](TDrag d) {
		read = true;
		char buf[16] = {};
		// Text reads back exactly as added: the CR stays single and 0x8E comes back unchanged.
		EXPECT_EQ(UDragAndDrop::GetFlavorDataSize(d, 1, kDragFlavor_Text), 4u);
		EXPECT_EQ(UDragAndDrop::GetFlavorData(d, 1, kDragFlavor_Text, buf, sizeof(buf), 0), 4u);
		EXPECT_EQ(std::string(buf, 4), "a\rb\x8E");
		EXPECT_EQ(UDragAndDrop::GetFlavorData(d, 1, kDragFlavor_Text, buf, 2, 0), 2u) << "bounded by the buffer";
		EXPECT_EQ(UDragAndDrop::GetFlavorDataSize(d, 1, kAppFlavor), 3u);
		// Offsets count into the flavor's own data: 1 into "xyz" gives "yz", and 3 into "C:\\p"
		// gives only 'p'.
		EXPECT_EQ(UDragAndDrop::GetFlavorData(d, 1, kAppFlavor, buf, sizeof(buf), 1), 2u);
		EXPECT_EQ(std::string(buf, 2), "yz");
		EXPECT_EQ(UDragAndDrop::GetFlavorDataSize(d, 1, kDragFlavor_Path), 4u);
		EXPECT_EQ(UDragAndDrop::GetFlavorData(d, 1, kDragFlavor_Path, buf, sizeof(buf), 3), 1u);
		EXPECT_EQ(buf[0], 'p');
		EXPECT_EQ(UDragAndDrop::GetFlavorDataSize(d, 1, kDragFlavor_Picture), 0u);
		EXPECT_TRUE(UDragAndDrop::HasFlavor(d, kAppFlavor));
		EXPECT_FALSE(UDragAndDrop::HasFlavor(d, kDragFlavor_Files));
		// The picture added nothing, so three flavors are listed. They come back numbered from 1
		// in the order added, so 3 is the path's format 0x7468 and 4 gives 0.
		EXPECT_EQ(UDragAndDrop::GetFlavourCount(d, 1), 3u);
		EXPECT_EQ(UDragAndDrop::GetFlavor(d, 1, 0), 1u);
		EXPECT_EQ(UDragAndDrop::GetFlavor(d, 3, 0), 0x7468u);
		EXPECT_EQ(UDragAndDrop::GetFlavor(d, 4, 0), 0u);
		EXPECT_EQ(UDragAndDrop::GetItemCount(d), 1u);
		EXPECT_EQ(UDragAndDrop::GetFileSysFlavor(d, 1), nullptr);
		EXPECT_TRUE(UDragAndDrop::Equals(d, d));
		// The dropped drag is a different handle from the one being built.
		EXPECT_FALSE(UDragAndDrop::Equals(d, b.drag)) << "not the program's drag in progress";
		EXPECT_FALSE(UDragAndDrop::Equals(d, nullptr));
	};
	Enter(b.object);
	DropAt(b.object);
	EXPECT_TRUE(read);
	// A drag being built reads nothing.
	char buf[4];
	EXPECT_EQ(UDragAndDrop::GetFlavorData(b.drag, 1, kDragFlavor_Text, buf, sizeof(buf), 0), 0u);
	EXPECT_FALSE(UDragAndDrop::HasFlavor(b.drag, kDragFlavor_Text));
}

TEST_F(DropTarget, FilesAndTextFromAnotherProgram)
{
	char temp[MAX_PATH + 1];
	std::string folder(temp, ::GetTempPathA(sizeof(temp), temp));
	std::vector<std::string> paths = { folder + "one.txt", folder + "two.txt", folder + "three.txt" };
	SBuilt other;
	Offer(other.object, 15, FileList(paths));
	Offer(other.object, 1, { 'h', 0xE9, 13, 10, 'o', 0, 'x' });
	bool read = false;
	mView->mRead = [&](TDrag d) {
		read = true;
		// Each path in the file list is its own item, 3 here.
		EXPECT_EQ(UDragAndDrop::GetItemCount(d), 3u);
		EXPECT_EQ(UDragAndDrop::GetFlavorDataSize(d, 1, kDragFlavor_Files), 3u);
		char name[MAX_PATH];
		// GetFlavorData with 2 gives the third path, while GetFileSysFlavor counts items from 1
		// and gives nothing for 4.
		u32 n = UDragAndDrop::GetFlavorData(d, 2, kDragFlavor_Files, name, sizeof(name), 0);
		EXPECT_EQ(std::string(name, n), paths[2]);
		for (u32 i = 1; i <= 3; i++) {
			TFileSysRef ref = UDragAndDrop::GetFileSysFlavor(d, i);
			ASSERT_TRUE(ref) << i;
			char path[MAX_PATH];
			EXPECT_EQ(std::string(path, _GetWinPath(ref, path, sizeof(path))), paths[i - 1]);
			UFileSys::Dispose(ref);
		}
		EXPECT_EQ(UDragAndDrop::GetFileSysFlavor(d, 4), nullptr);
		EXPECT_EQ(UDragAndDrop::GetFlavorDataSize(d, 1, kDragFlavor_Text), 4u);
		EXPECT_EQ(UDragAndDrop::GetFlavorData(d, 1, kDragFlavor_Text, name, sizeof(name), 0), 4u);
		// The other program's text reads as 'h', 0x8E, CR, 'o': CR LF becomes CR, the code page is
		// mapped back, and the zero ends it before 'x'.
		EXPECT_EQ(Bytes(name, name + 4), (Bytes{ 'h', 0x8E, 13, 'o' }));
	};
	Enter(other.object);
	EXPECT_EQ(DropAt(other.object), (DWORD)DROPEFFECT_COPY);
	EXPECT_TRUE(read);
}

TEST_F(DropTarget, BrokenBlocksFromAnotherProgramReadAsEmpty)
{
	SBuilt other;
	// The list's offset of 200 points past the 8-byte block, so it yields one item without a file.
	Offer(other.object, 15, { 200, 0, 0, 0, 0, 0, 0, 0 });
	Offer(other.object, 1, { 'n', 'o', 'z', 'e', 'r', 'o' });
	Offer(other.object, 0x4344, { 9, 0 });
	bool read = false;
	mView->mRead = [&](TDrag d) {
		read = true;
		char buf[32];
		EXPECT_EQ(UDragAndDrop::GetItemCount(d), 1u);
		EXPECT_EQ(UDragAndDrop::GetFileSysFlavor(d, 1), nullptr);
		// Text with no zero still reads all 6 bytes.
		EXPECT_EQ(UDragAndDrop::GetFlavorData(d, 1, kDragFlavor_Text, buf, sizeof(buf), 0), 6u);
		// A 2-byte block is shorter than its 4-byte length field, so the flavor reads as empty.
		EXPECT_EQ(UDragAndDrop::GetFlavorDataSize(d, 1, kAppFlavor), 0u);
		EXPECT_EQ(UDragAndDrop::GetFlavorData(d, 1, kAppFlavor, buf, sizeof(buf), 0), 0u);
	};
	Enter(other.object);
	DropAt(other.object);
	EXPECT_TRUE(read);
}

TEST(DragAndDroppable, HandlersDefaultToNothing)
{
	CDragAndDropHandler handler;
	CDragAndDroppable source;
	EXPECT_EQ(source.GetDragAndDropHandler(), nullptr);
	source.SetDragAndDropHandler(&handler);
	EXPECT_EQ(source.GetDragAndDropHandler(), &handler);
	SDragMsgData d = {};
	// The base handler takes no drop, and a null drag gives action 0 and no tracking.
	EXPECT_FALSE(handler.HandleDrop(&source, d));
	EXPECT_EQ(UDragAndDrop::GetDragAction(nullptr), 0);
	EXPECT_FALSE(UDragAndDrop::Track(nullptr, SPoint(0, 0), nullptr));
}
