// Another program for the drag tests, on the system's drag and drop alone: a window "Peer" (content at 600, 100,
// 300 x 200). A press there drags the text "foreign" and three files (or the paths given as arguments, files or
// folders as they are); a drop there of files prints each file's name and content, a drop of text prints the text.
// With --into FOLDER first, a drop of files also copies each file or folder into FOLDER, as a folder window of the
// system takes a drop, and prints whether it could. It prints the temporary folder, where promised files are made.
//   dnd_peer [--into FOLDER] [PATH...]
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kFiles[] = { "peer-one.txt", "peer-two.txt", "peer-three.txt" };
// Filled in main, either from the command-line paths or from the three temporary files. FileList
// reads it for every drag.
std::vector<std::string> gDragged;	// full paths
std::string gInto;	// where a drop of files is copied; empty: nowhere

void Say(const std::string &inLine)
{
	std::printf("%s\n", inLine.c_str());
	std::fflush(stdout);
}

std::string TempFolder()
{
	char folder[MAX_PATH + 1];
	// GetTempPathA returns the number of characters written, so a failure gives an empty string.
	return std::string(folder, ::GetTempPathA(sizeof(folder), folder));
}

HGLOBAL GlobalOf(const std::string &inBytes)
{
	// Each call makes a new movable block holding a copy of the bytes. The receiver of the medium
	// frees it.
	HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, inBytes.size());
	std::memcpy(::GlobalLock(h), inBytes.data(), inBytes.size());
	::GlobalUnlock(h);
	return h;
}

std::string FileList()
{
	// A DROPFILES block: a 20-byte zeroed header whose first field, the offset of the names, is
	// 20. Its wide flag stays zero, so the names are ANSI. Each path follows with its own
	// terminator, and one extra null ends the list. For paths "a" and "b" the block is the header
	// plus "a\0b\0\0".
	std::string list(20, '\0');
	list[0] = 20;
	for (const std::string &path : gDragged) list += path + '\0';
	return list + '\0';
}

std::string ReadFile(const std::string &inPath)
{
	FILE *f = std::fopen(inPath.c_str(), "rb");
	if (!f) return "MISSING";
	char buf[256];
	// At most 256 bytes are read, so longer contents are printed cut short. A path that cannot be
	// opened prints MISSING.
	size_t n = std::fread(buf, 1, sizeof(buf), f);
	std::fclose(f);
	return std::string(buf, n);
}

// A file or a folder with all it holds, as it is when the drop is taken.
bool CopyItem(const std::string &inFrom, const std::string &inTo)
{
	DWORD attributes = ::GetFileAttributesA(inFrom.c_str());
	if (attributes == INVALID_FILE_ATTRIBUTES) return false;
	// FALSE lets the copy overwrite an existing file.
	if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ::CopyFileA(inFrom.c_str(), inTo.c_str(), FALSE) != 0;
	// Fails if the target folder already exists, so a folder is never merged into one already
	// there.
	if (!::CreateDirectoryA(inTo.c_str(), nullptr)) return false;
	WIN32_FIND_DATAA found;
	HANDLE search = ::FindFirstFileA((inFrom + "\\*").c_str(), &found);
	if (search == INVALID_HANDLE_VALUE) return false;
	bool ok = true;
	do {
		std::string name = found.cFileName;
		// CopyItem is called before the test of ok, so every entry is still tried after an earlier
		// failure.
		if (name != "." && name != "..") ok = CopyItem(inFrom + "\\" + name, inTo + "\\" + name) && ok;
	} while (::FindNextFileA(search, &found));
	::FindClose(search);
	return ok;
}

// Reference counting shared by the three COM objects. The count starts at 1, so the creator owns
// one reference and must Release it.
template <class I> class CUnknown : public I {
public:
	virtual ~CUnknown() = default;
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID inID, void **outObject) override
	{
		if (inID == IID_IUnknown || inID == __uuidof(I)) {
			*outObject = static_cast<I *>(this);
			AddRef();
			return S_OK;
		}
		*outObject = nullptr;
		return E_NOINTERFACE;
	}
	ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
	ULONG STDMETHODCALLTYPE Release() override
	{
		ULONG refs = --mRefs;
		// The destructor is virtual, so deleting through this base runs the right one.
		if (!refs) delete this;
		return refs;
	}

private:
	ULONG mRefs = 1;
};

class CData : public CUnknown<IDataObject> {
public:
	HRESULT STDMETHODCALLTYPE GetData(FORMATETC *inFormat, STGMEDIUM *outMedium) override
	{
		// Only formats that QueryGetData accepts are served. The text "foreign" is 8 bytes, so its
		// terminator is included. pUnkForRelease is null, so ReleaseStgMedium on the receiver's
		// side frees the block.
		if (QueryGetData(inFormat) != S_OK) return DV_E_FORMATETC;
		outMedium->tymed = TYMED_HGLOBAL;
		outMedium->pUnkForRelease = nullptr;
		outMedium->hGlobal = GlobalOf(inFormat->cfFormat == CF_TEXT ? std::string("foreign", 8) : FileList());
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return DV_E_FORMATETC; }
	HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *inFormat) override
	{
		bool known = inFormat->cfFormat == CF_TEXT || inFormat->cfFormat == CF_HDROP;
		// Aspect and lindex are not checked. Only the format and the HGLOBAL medium bit matter.
		return known && (inFormat->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
	}
	HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD inDirection, IEnumFORMATETC **outEnum) override
	{
		if (inDirection != DATADIR_GET) return E_NOTIMPL;
		FORMATETC formats[] = { { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL },
			{ CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL } };
		// Lists files before text.
		return ::SHCreateStdEnumFmtEtc(2, formats, outEnum);
	}
	HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
	{
		return OLE_E_ADVISENOTSUPPORTED;
	}
	HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
	HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }
};

class CSource : public CUnknown<IDropSource> {
public:
	HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL inEscape, DWORD inKeys) override
	{
		if (inEscape) return DRAGDROP_S_CANCEL;
		// Releasing the left button drops, and Escape cancels.
		return inKeys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
	}
	HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

class CTarget : public CUnknown<IDropTarget> {
public:
	HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *, DWORD, POINTL, DWORD *outEffect) override
	{
		*outEffect = DROPEFFECT_COPY;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *outEffect) override
	{
		*outEffect = DROPEFFECT_COPY;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
	HRESULT STDMETHODCALLTYPE Drop(IDataObject *inData, DWORD, POINTL, DWORD *outEffect) override
	{
		FORMATETC files = { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
		STGMEDIUM m = {};
		if (SUCCEEDED(inData->GetData(&files, &m))) {
			// An index of 0xFFFFFFFF asks for the number of files rather than a name.
			UINT count = ::DragQueryFileA((HDROP)m.hGlobal, 0xFFFFFFFF, nullptr, 0);
			for (UINT i = 0; i < count; i++) {
				char path[MAX_PATH * 2];
				UINT n = ::DragQueryFileA((HDROP)m.hGlobal, i, path, sizeof(path));
				// If the path has no backslash, find_last_of gives npos, and npos + 1 is 0, so the
				// name is the whole path.
				std::string p(path, n), name = p.substr(p.find_last_of('\\') + 1);
				Say("peerfile name=" + name + " content=" + ReadFile(p));
				if (!gInto.empty())
					Say("peercopy name=" + name + (CopyItem(p, gInto + "\\" + name) ? " copied" : " failed"));
			}
			::ReleaseStgMedium(&m);
		}
		FORMATETC text = { CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
		// The same medium is used again here. It was released above if it held files.
		if (SUCCEEDED(inData->GetData(&text, &m))) {
			const char *s = (const char *)::GlobalLock(m.hGlobal);
			// strnlen is bounded by the block size, so text without a terminator is still read
			// safely.
			Say(std::string("peertext value=") + std::string(s, strnlen(s, ::GlobalSize(m.hGlobal))));
			::GlobalUnlock(m.hGlobal);
			::ReleaseStgMedium(&m);
		}
		// Printed for every drop, even one with neither files nor text.
		Say("peerdrop");
		*outEffect = DROPEFFECT_COPY;
		return S_OK;
	}
};

LRESULT CALLBACK WindowProc(HWND inWnd, UINT inMsg, WPARAM inWParam, LPARAM inLParam)
{
	if (inMsg == WM_LBUTTONDOWN) {
		CData *data = new CData;
		CSource *source = new CSource;
		DWORD effect = 0;
		// Blocks in the system's drag loop until the drop or cancel. The two objects are released
		// right after the loop returns.
		HRESULT r = ::DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
		data->Release();
		source->Release();
		// Any result other than a drop, errors included, is printed as cancel.
		Say(std::string("peerdrag result=") + (r == DRAGDROP_S_DROP ? "drop" : "cancel") + " effect=" +
			std::to_string(effect));
		return 0;
	}
	if (inMsg == WM_DESTROY) ::PostQuitMessage(0);
	return ::DefWindowProcA(inWnd, inMsg, inWParam, inLParam);
}

}

int main(int argc, char **argv)
{
	::OleInitialize(nullptr);
	int first = 1;
	// --into takes effect only with a folder after it. A lone "--into" is treated as a path to
	// drag.
	if (argc > 2 && std::string(argv[1]) == "--into") {
		gInto = argv[2];
		first = 3;
	}
	for (int i = first; i < argc; i++) gDragged.push_back(argv[i]);
	for (const char *name : kFiles) {
		// The three temporary files are made only when no paths were given.
		if (argc > first) break;
		gDragged.push_back(TempFolder() + name);
		FILE *f = std::fopen(gDragged.back().c_str(), "wb");
		if (f) {
			// Each made file contains its own name, such as "peer-one.txt".
			std::fputs(name, f);
			std::fclose(f);
		}
	}
	WNDCLASSA wc = {};
	wc.lpfnWndProc = WindowProc;
	wc.hInstance = ::GetModuleHandleA(nullptr);
	wc.hbrBackground = (HBRUSH)::GetStockObject(GRAY_BRUSH);
	wc.hCursor = ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
	wc.lpszClassName = "DndPeer";
	::RegisterClassA(&wc);
	RECT r = { 600, 100, 900, 300 };
	::AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
	HWND w = ::CreateWindowExA(0, "DndPeer", "Peer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, r.left, r.top,
		r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
	CTarget *target = new CTarget;
	::RegisterDragDrop(w, target);
	// The registration keeps its own reference, so the creator's reference is dropped here.
	target->Release();
	Say("peertemp folder=" + TempFolder());
	Say("ready peer");
	MSG msg;
	// Also stops if GetMessageA returns -1 on an error.
	while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
		::TranslateMessage(&msg);
		::DispatchMessageA(&msg);
	}
	::RevokeDragDrop(w);
	::OleUninitialize();
	return 0;
}
