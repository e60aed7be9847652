/*
 * Implements the framework's drag-and-drop calls on top of OLE. For an outgoing drag, the Add*
 * calls store each flavour as a node in the drag's flavour list, going through AddStorage and
 * CDataObject::SetData. Track then runs the system's modal drag loop with a CDataObject serving
 * that list and a CDropSource watching the mouse. Meanwhile gDD records the drag, so a file-list
 * request after a drop outside the program's windows runs the send handler at most once. For
 * incoming drags each registered window gets a CDropTarget, which wraps the source's IDataObject
 * in a fresh TDrag and forwards enter, move, leave and drop to the window; the getters then read
 * that data object through Fetch.
 */
#include "UDragAndDrop.h"
#include "UDragAndDrop_W.h"
#include "UApplication.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UWindow_W.h"
#include <shellapi.h>
#include <new>

// One node of a drag's singly linked flavour list, kept in the order the flavours were added;
// FreeStorage chooses how to free data from the format.
struct SDDFlav {
	SDDFlav *next;
	u16 format;
	void *data;	// a global block, a file list, or a framework block for the path format; null when only named
};

// The record behind a TDrag, zero-filled by New. A set dataObject marks a received drag, which the
// Add* calls ignore. isAccepted changes only on received drags and decides the drop effect. action
// is set by the receiving window and narrowed to an effect by CDropTarget.
struct TDragObj {
	SDDFlav *flavors;
	IDataObject *dataObject;	// the source of a received drag, one reference held
	u8 isAccepted;
	u16 action;
	TDragSendProc sendProc;
	void *sendContext;
};

namespace {

// State of the single outgoing drag while Track runs. isOverOwnWindow starts at 1 and is cleared
// when the drag leaves or drops on a program window. isDropped is set by CDropSource on release.
// isPromiseKept limits the send handler to one run per drag.
struct SDDGlobals {
	TDrag curDrag;
	u8 isTracking, isOverOwnWindow, isDropped, isPromiseKept;
};
SDDGlobals gDD = {};
bool gOleStarted = false;

const u32 kMaxTempPath = 2046;
const u32 kMaxFilePath = MAX_PATH * 4;
// Private ids: a data object asked for itself, and the program's own data object asked for its drag.
const IID IID_KL_DDDataObject = { 0x6c1d2e41, 0x8f3a, 0x4b7e, { 0x9a, 0x52, 0x1e, 0x7d, 0x30, 0xc4, 0x88, 0x01 } };
const IID IID_KLSDragRefPtr = { 0x6c1d2e42, 0x8f3a, 0x4b7e, { 0x9a, 0x52, 0x1e, 0x7d, 0x30, 0xc4, 0x88, 0x02 } };

// OLE must be started before DoDragDrop and RegisterDragDrop; the flag is set whatever
// OleInitialize returns, so the call is made at most once per process.
void StartOle()
{
	if (gOleStarted) return;
	::OleInitialize(nullptr);
	gOleStarted = true;
}

// A node with null data, a received flavour that is only named, owns nothing. File lists are
// released with DragFinish, and path copies with UMemory::Dispose to match the UMemory::NewClear
// that made them. Every other format is released with GlobalFree.
void FreeStorage(SDDFlav *inNode)
{
	if (!inNode->data) return;
	if (inNode->format == kDDFormat_Files) ::DragFinish((HDROP)inNode->data);
	else if (inNode->format == kDDFormat_Path) UMemory::Dispose((TPtr)inNode->data);
	else ::GlobalFree((HGLOBAL)inNode->data);
}

// The head is unlinked before its node is freed, so the list never points at freed memory while it
// is emptied.
void FreeFlavors(TDrag inDrag)
{
	while (SDDFlav *node = inDrag->flavors) {
		inDrag->flavors = node->next;
		FreeStorage(node);
		UMemory::Dispose((TPtr)node);
	}
}

// Walks to the tail so indexes follow the order of addition; a format added twice gets two nodes,
// and Find returns the first.
void AppendFlavor(TDrag inDrag, u16 inFormat, void *inData)
{
	SDDFlav *node = (SDDFlav *)UMemory::NewClear(sizeof(SDDFlav));
	node->format = inFormat;
	node->data = inData;
	SDDFlav **tail = &inDrag->flavors;
	while (*tail) tail = &(*tail)->next;
	*tail = node;
}

// The path format is served only as a file name and every other format only as global memory; a
// request with TYMED_HGLOBAL | TYMED_FILE matches either kind.
bool Fits(const SDDFlav *inNode, DWORD inTymed)
{
	if (inNode->format == kDDFormat_Path) return inTymed & TYMED_FILE;
	return inTymed & TYMED_HGLOBAL;
}

// Runs the send handler only after the button was released, while the drag is not over a program
// window, once per drag, and when both handler and context are set. The flag is set before the
// call, so a GetData made from inside the handler does not run it again.
void KeepPromiseIfDue()
{
	TDrag d = gDD.curDrag;
	if (gDD.isOverOwnWindow || !gDD.isDropped || gDD.isPromiseKept || !d || !d->sendProc || !d->sendContext) return;
	gDD.isPromiseKept = 1;
	_DDKeepPromise(d->sendProc, d, d->sendContext);
}

// What every object handed to the system shares: one interface (and IUnknown) and a count that frees it.
template <class TInterface, const IID &kInterfaceID>
class CComObject : public TInterface {
public:
	virtual ~CComObject() = default;
	// Gives back the interface with one more reference for the caller to Release; any id other
	// than IUnknown and the template's id gets a null result.
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID inID, void **outObject) override
	{
		if (!outObject) return E_POINTER;
		if (inID != IID_IUnknown && inID != kInterfaceID) {
			*outObject = nullptr;
			return E_NOINTERFACE;
		}
		*outObject = static_cast<TInterface *>(this);
		AddRef();
		return S_OK;
	}
	ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
	ULONG STDMETHODCALLTYPE Release() override
	{
		ULONG refs = --mRefs;
		if (!refs) delete this;
		return refs;
	}

private:
	// The creator owns the first reference, so each new object must be released once by whoever
	// made it.
	ULONG mRefs = 1;
};

// Enumerates its own copy of a FORMATETC array with mCurrent as the cursor; the array has at least
// one element, so new[] is never asked for zero.
class CFormatEnum : public CComObject<IEnumFORMATETC, IID_IEnumFORMATETC> {
public:
	CFormatEnum(const FORMATETC *inFormats, u32 inCount, u32 inCurrent)
		: mFormats(new FORMATETC[inCount ? inCount : 1]), mCurrent(inCurrent), mCount(inCount)
	{
		for (u32 i = 0; i < inCount; i++) mFormats[i] = inFormats[i];
	}
	virtual ~CFormatEnum() { delete[] mFormats; }

	// Copies up to inCount entries from the cursor and answers S_FALSE when fewer were left: with
	// three formats and the cursor at 2, asking for 2 fetches 1.
	HRESULT STDMETHODCALLTYPE Next(ULONG inCount, FORMATETC *outFormats, ULONG *outFetched) override
	{
		u32 n = 0;
		while (n < inCount && mCurrent < mCount) outFormats[n++] = mFormats[mCurrent++];
		if (outFetched) *outFetched = n;
		return n == inCount ? S_OK : S_FALSE;
	}
	// Stops at the end: with one entry left, skipping 3 leaves the cursor at the end and returns
	// S_FALSE.
	HRESULT STDMETHODCALLTYPE Skip(ULONG inCount) override
	{
		u32 left = mCount - mCurrent;
		mCurrent += inCount < left ? inCount : left;
		return inCount <= left ? S_OK : S_FALSE;
	}
	HRESULT STDMETHODCALLTYPE Reset() override
	{
		mCurrent = 0;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC **outEnum) override
	{
		*outEnum = new (std::nothrow) CFormatEnum(mFormats, mCount, mCurrent);
		return *outEnum ? S_OK : E_OUTOFMEMORY;
	}

private:
	FORMATETC *mFormats;
	u32 mCurrent, mCount;
};

// Serves a TDrag's flavour list to the system during Track. AddStorage also builds one briefly,
// only to store a flavour through SetData.
class CDataObject : public CComObject<IDataObject, IID_IDataObject> {
public:
	explicit CDataObject(TDrag inDrag) : mDrag(inDrag) {}

	// Also answers our own two ids: this object as a data object, and the drag it carries (not counted).
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID inID, void **outObject) override
	{
		// The drag handed back is the one Track is running, not mDrag, so any such object answers
		// with it while a drag is tracked and refuses the id otherwise; Equals relies on this.
		if (inID == IID_KL_DDDataObject) return CComObject::QueryInterface(IID_IDataObject, outObject);
		if (inID == IID_KLSDragRefPtr && gDD.curDrag && outObject) {
			*outObject = gDD.curDrag;
			return S_OK;
		}
		return CComObject::QueryInterface(inID, outObject);
	}
	// Hands out the node's own storage, not a copy. pUnkForRelease is this object with one more
	// reference, so the receiver's ReleaseStgMedium releases the object while the node keeps the
	// block. A file-list request first calls Promise, so the send handler runs before the list
	// goes out.
	HRESULT STDMETHODCALLTYPE GetData(FORMATETC *inFormat, STGMEDIUM *outMedium) override
	{
		SDDFlav *node = Find(inFormat);
		if (!node || !node->data) return DV_E_FORMATETC;
		if (node->format == kDDFormat_Files) Promise();
		outMedium->tymed = node->format == kDDFormat_Path ? TYMED_FILE : TYMED_HGLOBAL;
		if (node->format == kDDFormat_Path) outMedium->lpszFileName = (LPOLESTR)node->data;
		else outMedium->hGlobal = (HGLOBAL)node->data;
		outMedium->pUnkForRelease = static_cast<IDataObject *>(this);
		AddRef();
		return S_OK;
	}
	// Copies a global-memory flavour into the caller's block only when that block is at least as
	// large; a 100-byte flavour asked for with a 64-byte block fails with DV_E_FORMATETC.
	HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *inFormat, STGMEDIUM *ioMedium) override
	{
		SDDFlav *node = Find(inFormat);
		if (!node || !node->data || node->format == kDDFormat_Path || !(ioMedium->tymed & TYMED_HGLOBAL))
			return DV_E_FORMATETC;
		if (node->format == kDDFormat_Files) Promise();
		SIZE_T size = ::GlobalSize((HGLOBAL)node->data);
		if (::GlobalSize(ioMedium->hGlobal) < size) return DV_E_FORMATETC;
		void *from = ::GlobalLock((HGLOBAL)node->data);
		void *to = ::GlobalLock(ioMedium->hGlobal);
		if (from && to) UMemory::Copy(to, from, (u32)size);
		if (to) ::GlobalUnlock(ioMedium->hGlobal);
		if (from) ::GlobalUnlock((HGLOBAL)node->data);
		return from && to ? S_OK : DV_E_FORMATETC;
	}
	// Unknown formats give S_FALSE rather than an error; HasFlavor counts only S_OK as present.
	HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *inFormat) override
	{
		return Find(inFormat) && inFormat->dwAspect == DVASPECT_CONTENT ? S_OK : S_FALSE;
	}
	HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *outFormat) override
	{
		if (outFormat) outFormat->ptd = nullptr;
		::MessageBeep(0);
		return E_NOTIMPL;
	}
	// With inRelease the medium's storage becomes the node's, later freed by FreeStorage;
	// otherwise it is copied first. Each call appends a node, so setting a format twice lists it
	// twice.
	HRESULT STDMETHODCALLTYPE SetData(FORMATETC *inFormat, STGMEDIUM *inMedium, BOOL inRelease) override
	{
		if (inMedium->tymed != TYMED_HGLOBAL && inMedium->tymed != TYMED_FILE) return DV_E_TYMED;
		void *data = inRelease ? StorageOf(inMedium) : CopyOf(inMedium);
		if (!data) return E_OUTOFMEMORY;
		AppendFlavor(mDrag, inFormat->cfFormat, data);
		return S_OK;
	}
	// A snapshot: flavours added after this call are not seen by an enumerator already handed out.
	HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD inDirection, IEnumFORMATETC **outEnum) override
	{
		*outEnum = nullptr;
		if (inDirection == DATADIR_SET) return E_NOTIMPL;
		if (inDirection != DATADIR_GET) return E_INVALIDARG;
		u32 count = 0;
		for (SDDFlav *n = mDrag->flavors; n; n = n->next) count++;
		FORMATETC *formats = new (std::nothrow) FORMATETC[count ? count : 1];
		if (!formats) return E_OUTOFMEMORY;
		u32 i = 0;
		for (SDDFlav *n = mDrag->flavors; n; n = n->next, i++)
			formats[i] = { n->format, nullptr, DVASPECT_CONTENT, -1, _DDMediumOfFormat(n->format) };
		*outEnum = new (std::nothrow) CFormatEnum(formats, count, 0);
		delete[] formats;
		return *outEnum ? S_OK : E_OUTOFMEMORY;
	}
	HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
	{
		return OLE_E_ADVISENOTSUPPORTED;
	}
	HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
	HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
	SDDFlav *Find(const FORMATETC *inFormat) const
	{
		for (SDDFlav *n = mDrag->flavors; n; n = n->next)
			if (n->format == inFormat->cfFormat && Fits(n, inFormat->tymed)) return n;
		return nullptr;
	}
	// While the handler runs, the tracked drag's dataObject is this object. The read calls, which
	// all go through dataObject, then read the drag's own flavours, and the Add* calls ignore it.
	// The old value is restored only if a drag is still tracked.
	void Promise()
	{
		if (!gDD.curDrag || gDD.isPromiseKept) return;
		IDataObject *kept = gDD.curDrag->dataObject;
		gDD.curDrag->dataObject = this;
		KeepPromiseIfDue();
		if (gDD.curDrag) gDD.curDrag->dataObject = kept;
	}
	static void *StorageOf(const STGMEDIUM *inMedium)
	{
		return inMedium->tymed == TYMED_FILE ? (void *)inMedium->lpszFileName : (void *)inMedium->hGlobal;
	}
	// A path is copied into a zeroed block one byte longer so it stays terminated, with a null
	// path becoming an empty string. A global block is copied into a new one of the same size.
	static void *CopyOf(const STGMEDIUM *inMedium)
	{
		if (inMedium->tymed == TYMED_FILE) {
			const char *path = (const char *)inMedium->lpszFileName;
			u32 n = path ? (u32)::lstrlenA(path) : 0;
			TPtr copy = UMemory::NewClear(n + 1);
			UMemory::Copy(copy, path, n);
			return copy;
		}
		SIZE_T size = ::GlobalSize(inMedium->hGlobal);
		HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
		void *from = ::GlobalLock(inMedium->hGlobal);
		void *to = copy ? ::GlobalLock(copy) : nullptr;
		if (from && to) UMemory::Copy(to, from, (u32)size);
		if (to) ::GlobalUnlock(copy);
		if (from) ::GlobalUnlock(inMedium->hGlobal);
		return copy;
	}

	TDrag mDrag;
};

// Cancels on Escape and continues while the left button is held; on release it records the drop
// for KeepPromiseIfDue and asks the system to drop.
class CDropSource : public CComObject<IDropSource, IID_IDropSource> {
public:
	HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL inEscape, DWORD inKeys) override
	{
		if (inEscape) return DRAGDROP_S_CANCEL;
		if (inKeys & MK_LBUTTON) return S_OK;
		gDD.isDropped = 1;
		return DRAGDROP_S_DROP;
	}
	HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// One per native window: hands the drags over it to the window as framework drag messages.
class CDropTarget : public CComObject<IDropTarget, IID_IDropTarget> {
public:
	explicit CDropTarget(TWindow inWindow) : mWindow(inWindow) {}
	virtual ~CDropTarget() { Forget(); }

	// First drops any drag left from an earlier enter that had no leave. The new TDrag holds its
	// own reference to the source's data object. Marking the drag as over a program window keeps
	// KeepPromiseIfDue from running. If building the drag throws, it is discarded, the effect is
	// none and S_OK is still returned.
	HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *inData, DWORD inKeys, POINTL inPt, DWORD *outEffect) override
	{
		Forget();
		gDD.isOverOwnWindow = 1;
		mLastPoint = inPt;
		mLastKeys = inKeys;
		mLastEffect = DROPEFFECT_NONE;
		mAllowed = *outEffect;
		try {
			mDrag = UDragAndDrop::New();
			mDrag->dataObject = inData;
			if (inData) inData->AddRef();
			mLastEffect = Dispatch(msg_DragEnter, inKeys, inPt);
		} catch (...) {
			Forget();
		}
		*outEffect = mLastEffect;
		return S_OK;
	}
	// The window hears msg_DragMove only when the point or the keys changed; otherwise the last
	// effect is repeated.
	HRESULT STDMETHODCALLTYPE DragOver(DWORD inKeys, POINTL inPt, DWORD *outEffect) override
	{
		if (inPt.x != mLastPoint.x || inPt.y != mLastPoint.y || inKeys != mLastKeys) {
			mLastPoint = inPt;
			mLastEffect = Dispatch(msg_DragMove, inKeys, inPt);
			mLastKeys = inKeys;
		}
		*outEffect = mLastEffect;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE DragLeave() override
	{
		Dispatch(msg_DragLeave, 0, mLastPoint);
		Forget();
		gDD.isOverOwnWindow = 0;
		return S_OK;
	}
	// The window gets msg_Drop and then msg_DragLeave, so it cleans up as after any leave. The
	// data object kept since DragEnter serves the drop, not the one passed here. The effect is a
	// copy when the window accepted the drop and none otherwise, whatever action it set.
	HRESULT STDMETHODCALLTYPE Drop(IDataObject *, DWORD inKeys, POINTL inPt, DWORD *outEffect) override
	{
		mLastPoint = inPt;
		Dispatch(msg_Drop, inKeys, inPt);
		Dispatch(msg_DragLeave, inKeys, inPt);
		*outEffect = mDrag && mDrag->isAccepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
		Forget();
		gDD.isOverOwnWindow = 0;
		return S_OK;
	}

private:
	// Exceptions from the window are swallowed so none escapes into the system's drag loop. The
	// result is the effect of the window's action, narrowed to what the source allowed on enter.
	DWORD Dispatch(u32 inMsg, DWORD inKeys, POINTL inPt)
	{
		if (!mDrag) return DROPEFFECT_NONE;
		try {
			_WNDispatchDrag(mWindow, mDrag, inMsg, inKeys, SPoint(inPt.x, inPt.y));
		} catch (...) {
		}
		return mDrag ? _DDNarrowEffect(_DDEffectOfAction(mDrag->action), mAllowed) : DROPEFFECT_NONE;
	}
	// The reference is released before Dispose, which frees only the flavour list and the record.
	void Forget()
	{
		if (!mDrag) return;
		if (mDrag->dataObject) mDrag->dataObject->Release();
		mDrag->dataObject = nullptr;
		UDragAndDrop::Dispose(mDrag);
		mDrag = nullptr;
	}

	TWindow mWindow;
	TDrag mDrag = nullptr;
	POINTL mLastPoint = { 0, 0 };
	DWORD mLastKeys = 0;
	DWORD mLastEffect = DROPEFFECT_NONE;
	DWORD mAllowed = DROPEFFECT_NONE;	// what the source allows, as it told on enter
};

// The received data in the flavour's medium; false when the source has none or the medium is not read.
bool Fetch(TDrag inDrag, u32 inFlavor, STGMEDIUM &outMedium)
{
	if (!inDrag || !inDrag->dataObject) return false;
	SDDForm form = _DDFormOf(inFlavor);
	if (form.medium != kDDMedium_Global && form.medium != kDDMedium_File) return false;
	FORMATETC f = { form.format, nullptr, DVASPECT_CONTENT, -1, form.medium };
	outMedium = {};
	if (FAILED(inDrag->dataObject->GetData(&f, &outMedium))) return false;
	// A medium of another kind than asked for is released and counts as missing; on success the
	// caller must release the medium.
	if (outMedium.tymed == form.medium) return true;
	::ReleaseStgMedium(&outMedium);
	return false;
}

// A locked global block for the time of one read.
class StGlobalBytes {
public:
	// A failed lock leaves both bytes and size empty, so readers see zero bytes.
	explicit StGlobalBytes(HGLOBAL inBlock)
		: mBlock(inBlock), mBytes((const u8 *)::GlobalLock(inBlock)), mSize(mBytes ? (u32)::GlobalSize(inBlock) : 0) {}
	~StGlobalBytes() { if (mBytes) ::GlobalUnlock(mBlock); }
	StGlobalBytes(const StGlobalBytes &) = delete;
	StGlobalBytes &operator=(const StGlobalBytes &) = delete;
	const u8 *Bytes() const { return mBytes; }
	u32 Size() const { return mSize; }

private:
	HGLOBAL mBlock;
	const u8 *mBytes;
	u32 mSize;
};

// The list's bytes are checked before the system is asked for the count, and the lock ends before
// that call; a list failing the check counts as empty.
u32 FileCount(HGLOBAL inList)
{
	{
		StGlobalBytes b(inList);
		if (!b.Bytes() || !_DDFileListIsSound(b.Bytes(), b.Size())) return 0;
	}
	return ::DragQueryFileA((HDROP)inList, 0xFFFFFFFF, nullptr, 0);
}

u32 FileName(HGLOBAL inList, u32 inIndex, char *outName, u32 inMaxSize)
{
	if (!inMaxSize || inIndex >= FileCount(inList)) return 0;
	return ::DragQueryFileA((HDROP)inList, inIndex, outName, inMaxSize);
}

// A file name is copied from inOffset on, at most inMaxSize bytes and unterminated: a 10-character
// path read from offset 4 into 100 bytes gives 6. For the file-list flavour inItem, counted from
// 0, picks a name.
u32 ReadMedium(u32 inFlavor, const STGMEDIUM &inMedium, u32 inItem, void *outData, u32 inMaxSize, u32 inOffset)
{
	if (inMedium.tymed == TYMED_FILE) {
		const char *s = (const char *)inMedium.lpszFileName;
		u32 n = s ? (u32)::lstrlenA(s) : 0;
		if (inOffset >= n) return 0;
		n = n - inOffset < inMaxSize ? n - inOffset : inMaxSize;
		UMemory::Copy(outData, s + inOffset, n);
		return n;
	}
	if (inFlavor == kDragFlavor_Files) return FileName(inMedium.hGlobal, inItem, (char *)outData, inMaxSize);
	StGlobalBytes b(inMedium.hGlobal);
	if (!b.Bytes()) return 0;
	if (inFlavor == kDragFlavor_Text) return _DDReadTextBlock(b.Bytes(), b.Size(), inOffset, outData, inMaxSize);
	return _DDReadSizedBlock(b.Bytes(), b.Size(), inOffset, outData, inMaxSize);
}

// For the file-list flavour the size is the number of files, which GetItemCount uses as the item
// count.
u32 SizeOfMedium(u32 inFlavor, const STGMEDIUM &inMedium)
{
	if (inMedium.tymed == TYMED_FILE)
		return inMedium.lpszFileName ? (u32)::lstrlenA((const char *)inMedium.lpszFileName) : 0;
	if (inFlavor == kDragFlavor_Files) return FileCount(inMedium.hGlobal);
	StGlobalBytes b(inMedium.hGlobal);
	if (!b.Bytes()) return 0;
	if (inFlavor == kDragFlavor_Text) return _DDTextBlockDataSize(b.Bytes(), b.Size());
	return _DDSizedBlockDataSize(b.Bytes(), b.Size());
}

// With release TRUE the new node takes ownership of inData; releasing the object leaves the list
// on the drag.
void AddStorage(TDrag inDrag, u16 inFormat, u32 inMedium, void *inData)
{
	CDataObject *object = new CDataObject(inDrag);
	FORMATETC f = { inFormat, nullptr, DVASPECT_CONTENT, -1, inMedium };
	STGMEDIUM m = {};
	m.tymed = inMedium;
	if (inMedium == TYMED_FILE) m.lpszFileName = (LPOLESTR)inData;
	else m.hGlobal = (HGLOBAL)inData;
	object->SetData(&f, &m, TRUE);
	object->Release();
}

// Fails through __Fail rather than returning null, so callers need not check the handle.
HGLOBAL NewGlobal(u32 inSize)
{
	HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, inSize);
	if (!h) __Fail(3, 101);
	return h;
}

}

TDrag UDragAndDrop::New()
{
	return (TDrag)UMemory::NewClear(sizeof(TDragObj));
}

// Never releases a data object; CDropTarget::Forget does that first for a received drag.
void UDragAndDrop::Dispose(TDrag inDrag)
{
	if (!inDrag) return;
	FreeFlavors(inDrag);
	UMemory::Dispose((TPtr)inDrag);
}

// Only outgoing drags take flavours. A file name is copied with one extra zero byte. A file list
// is taken as given, so the drag owns the caller's block from then on and frees it with
// DragFinish. Other global flavours become a sized block kDDSizeHeader bytes longer, failing above
// kDDMaxBlockSize.
void UDragAndDrop::AddFlavor(TDrag inDrag, u32, u32 inFlavor, const void *inData, u32 inSize, u32)
{
	if (!inDrag || inDrag->dataObject) return;
	SDDForm form = _DDFormOf(inFlavor);
	if (form.medium == kDDMedium_File) {
		TPtr copy = UMemory::NewClear((size_t)inSize + 1);
		UMemory::Copy(copy, inData, inSize);
		AddStorage(inDrag, form.format, TYMED_FILE, copy);
	} else if (form.medium == kDDMedium_Global && form.format == kDDFormat_Files) {
		AddStorage(inDrag, form.format, TYMED_HGLOBAL, const_cast<void *>(inData));
	} else if (form.medium == kDDMedium_Global) {
		if (inSize > kDDMaxBlockSize) __Fail(3, 101);
		HGLOBAL h = NewGlobal(inSize + kDDSizeHeader);
		_DDWriteSizedBlock(inData, inSize, (u8 *)::GlobalLock(h));
		::GlobalUnlock(h);
		AddStorage(inDrag, form.format, TYMED_HGLOBAL, h);
	}
}

// Failures are not thrown, only written to debugger output, after any block already allocated is
// freed.
void UDragAndDrop::AddTextFlavor(TDrag inDrag, u32, const void *inText, u32 inSize, u32, u32)
{
	if (!inDrag || inDrag->dataObject) return;
	HGLOBAL h = nullptr;
	try {
		u32 size = _DDTextBlockSize(inText, inSize);
		if (!size) __Fail(3, 101);
		h = NewGlobal(size);
		u8 *block = (u8 *)::GlobalLock(h);
		if (!block) __Fail(3, 101);
		_DDWriteTextBlock(inText, inSize, block);
		::GlobalUnlock(h);
		AddStorage(inDrag, kDDFormat_Text, TYMED_HGLOBAL, h);
	} catch (...) {
		if (h) ::GlobalFree(h);
		::OutputDebugStringA("UDragAndDrop::AddFlavor failed");
	}
}

// Builds a path for inName in the temporary folder and stores it as a file list in a zero-filled
// block, with the path at kDDFileListHeader. The block goes through AddFlavor, so the drag owns
// it; any failure on the way adds nothing.
void UDragAndDrop::AddPromisedFileSysFlavor(TDrag inDrag, u32 inNameLength, const char *inName, u32)
{
	if (!inDrag || inDrag->dataObject) return;
	char folder[kMaxTempPath + 2];
	u32 folderLength = ::GetTempPathA(sizeof(folder), folder);
	if (!folderLength || folderLength > kMaxTempPath) return;
	char path[kMaxTempPath + 258];
	u32 length = _DDPromisedFilePath(folder, folderLength, inName, inNameLength, path, sizeof(path));
	if (!length) return;
	HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, length + 22);
	u8 *block = h ? (u8 *)::GlobalLock(h) : nullptr;
	if (!block) {
		if (h) ::GlobalFree(h);
		return;
	}
	block[0] = kDDFileListHeader;
	UMemory::Copy(block + kDDFileListHeader, path, length);
	::GlobalUnlock(h);
	AddFlavor(inDrag, 1, kDragFlavor_Files, h, length + 22, 0);
}

void UDragAndDrop::SetSendHandler(TDrag inDrag, TDragSendProc inProc, void *inContext)
{
	if (!inDrag) return;
	inDrag->sendProc = inProc;
	inDrag->sendContext = inContext;
}

// Returns only when the modal drag loop ends. gDD marks the drag as tracked and over a program
// window until a target says otherwise; gDD and the drag's data object are cleared afterwards.
// True means the system reported a drop, whatever effect was chosen.
bool UDragAndDrop::Track(TDrag inDrag, SPoint, TRegion)
{
	_WNPostMouseUp();
	if (!IsInitialized() || !inDrag) return false;
	StartOle();
	gDD = { inDrag, 1, 1, 0, 0 };
	CDataObject *data = new CDataObject(inDrag);
	CDropSource *source = new CDropSource;
	DWORD effect = DROPEFFECT_NONE;
	HRESULT result = ::DoDragDrop(data, source,
		DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK | DROPEFFECT_SCROLL, &effect);
	data->Release();
	source->Release();
	inDrag->dataObject = nullptr;
	gDD = {};
	return result == DRAGDROP_S_DROP;
}

void UDragAndDrop::SetDragAction(TDrag inDrag, u16 inAction)
{
	if (inDrag) inDrag->action = inAction;
}

u16 UDragAndDrop::GetDragAction(TDrag inDrag)
{
	return inDrag ? inDrag->action : 0;
}

void UDragAndDrop::AcceptDrop(TDrag inDrag)
{
	if (inDrag && inDrag->dataObject) inDrag->isAccepted = 1;
}

void UDragAndDrop::RejectDrop(TDrag inDrag)
{
	if (inDrag && inDrag->dataObject) inDrag->isAccepted = 0;
}

// One item during the program's own drag; otherwise the number of files, at least one, so a drag
// of text alone still has an item.
u32 UDragAndDrop::GetItemCount(TDrag inDrag)
{
	if (gDD.isTracking) return 1;
	u32 n = GetFlavorDataSize(inDrag, 1, kDragFlavor_Files);
	return n ? n : 1;
}

u32 UDragAndDrop::GetItem(TDrag, u32 inIndex)
{
	return inIndex;
}

namespace {

// Fills a received drag's list once, with one data-less node per offered format. Each entry's
// device target is freed at once, and an exception ends the listing early.
void ListOffered(TDrag inDrag)
{
	if (inDrag->flavors || !inDrag->dataObject) return;
	IEnumFORMATETC *e = nullptr;
	if (FAILED(inDrag->dataObject->EnumFormatEtc(DATADIR_GET, &e)) || !e) return;
	FORMATETC f;
	ULONG got = 0;
	try {
		while (e->Next(1, &f, &got) == S_OK && got == 1) {
			if (f.ptd) ::CoTaskMemFree(f.ptd);
			AppendFlavor(inDrag, f.cfFormat, nullptr);
		}
	} catch (...) {
	}
	e->Release();
}

}

u32 UDragAndDrop::GetFlavourCount(TDrag inDrag, u32)
{
	if (!inDrag) return 0;
	ListOffered(inDrag);
	u32 n = 0;
	for (SDDFlav *f = inDrag->flavors; f; f = f->next) n++;
	return n;
}

// inIndex counts from 1; 0 or an index past the list gives 0.
u32 UDragAndDrop::GetFlavor(TDrag inDrag, u32 inIndex, u32)
{
	if (!inDrag || !inIndex) return 0;
	ListOffered(inDrag);
	SDDFlav *f = inDrag->flavors;
	for (u32 i = 1; f && i < inIndex; i++) f = f->next;
	return f ? f->format : 0;
}

// Asks the source directly, not the listed flavours.
bool UDragAndDrop::HasFlavor(TDrag inDrag, u32 inFlavor)
{
	if (!inDrag || !inDrag->dataObject) return false;
	SDDForm form = _DDFormOf(inFlavor);
	FORMATETC f = { form.format, nullptr, DVASPECT_CONTENT, -1, form.medium };
	return inDrag->dataObject->QueryGetData(&f) == S_OK;
}

// The medium is released even when reading throws; any failure gives 0.
u32 UDragAndDrop::GetFlavorData(TDrag inDrag, u32 inItem, u32 inFlavor, void *outData, u32 inMaxSize, u32 inOffset)
{
	STGMEDIUM m;
	if (!outData || !Fetch(inDrag, inFlavor, m)) return 0;
	u32 n = 0;
	try {
		n = ReadMedium(inFlavor, m, inItem, outData, inMaxSize, inOffset);
	} catch (...) {
	}
	::ReleaseStgMedium(&m);
	return n;
}

u32 UDragAndDrop::GetFlavorDataSize(TDrag inDrag, u32, u32 inFlavor)
{
	STGMEDIUM m;
	if (!Fetch(inDrag, inFlavor, m)) return 0;
	u32 n = SizeOfMedium(inFlavor, m);
	::ReleaseStgMedium(&m);
	return n;
}

// inIndex counts from 1. A name filling the whole buffer counts as cut short and gives no
// reference, as does any call during the program's own drag.
TFileSysRef UDragAndDrop::GetFileSysFlavor(TDrag inDrag, u32 inIndex)
{
	if (gDD.isTracking || !inIndex) return nullptr;
	char path[kMaxFilePath];
	u32 n = GetFlavorData(inDrag, inIndex - 1, kDragFlavor_Files, path, sizeof(path), 0);
	if (!n || n >= sizeof(path)) return nullptr;
	return _FSNewRefFromWinPath(path, n);
}

TFileSysRef UDragAndDrop::GetDropFolder(TDrag)
{
	char folder[kMaxTempPath + 2];
	u32 n = ::GetTempPathA(sizeof(folder), folder);
	if (!n || n > kMaxTempPath) return nullptr;
	return _FSNewRefFromWinPath(folder, n);
}

void UDragAndDrop::CreatedPromisedFile(TDrag, u32, TFileSysRef) {}

bool UDragAndDrop::DropLocationIsTrash(TDrag)
{
	return false;
}

// Equal when they are the same pointer. Also equal when one is the tracked drag and the other was
// received through a data object that returns that drag for IID_KLSDragRefPtr, as this program's
// own data objects do.
bool UDragAndDrop::Equals(TDrag inA, TDrag inB)
{
	if (inA == inB) return true;
	if (!inA || !inB || !gDD.curDrag) return false;
	TDrag other = inA == gDD.curDrag ? inB : inB == gDD.curDrag ? inA : nullptr;
	if (!other || !other->dataObject) return false;
	void *found = nullptr;
	return SUCCEEDED(other->dataObject->QueryInterface(IID_KLSDragRefPtr, &found)) && found == gDD.curDrag;
}

IDataObject *_DDNewDataObject(TDrag inDrag)
{
	return new CDataObject(inDrag);
}

IDropTarget *_DDNewDropTarget(TWindow inWindow)
{
	return new CDropTarget(inWindow);
}

// RegisterDragDrop keeps its own reference to the target, so the creation reference is released.
void _DDRegisterWinForDrop(TWindow inWindow)
{
	StartOle();
	IDropTarget *target = _DDNewDropTarget(inWindow);
	::RegisterDragDrop(_Rec(inWindow)->hwnd, target);
	target->Release();
}

void _DDRevokeWinForDrop(TWindow inWindow)
{
	::RevokeDragDrop(_Rec(inWindow)->hwnd);
}
