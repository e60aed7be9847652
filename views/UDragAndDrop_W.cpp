#include "UDragAndDrop.h"
#include "UApplication.h"
#include "UMemory.h"
#include "UWindow_W.h"
#include <ole2.h>

struct TDragObj {
	IDataObject *data;	// held for a received drag
	u16 action;
};

void UDragAndDrop::SetDragAction(TDrag inDrag, u16 inAction)
{
	if (inDrag) inDrag->action = inAction;
}

u16 UDragAndDrop::GetDragAction(TDrag inDrag)
{
	return inDrag ? inDrag->action : 0;
}

void UDragAndDrop::AcceptDrop(TDrag) {}

void UDragAndDrop::RejectDrop(TDrag inDrag)
{
	if (inDrag) inDrag->action = 0;
}

namespace {

DWORD ActionToEffect(u16 inAction)
{
	switch (inAction) {
		case 1: return DROPEFFECT_COPY;
		case 2: return DROPEFFECT_MOVE;
		case 3: return DROPEFFECT_LINK;
		default: return DROPEFFECT_NONE;
	}
}

// Reports the window's drag events to it as framework drag messages.
class CDropTarget : public IDropTarget {
public:
	explicit CDropTarget(TWindow inWindow) : mRefs(1), mWindow(inWindow), mDrag(nullptr) {}
	virtual ~CDropTarget() = default;

	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID inID, void **outObject) override
	{
		if (inID == IID_IUnknown || inID == IID_IDropTarget) {
			*outObject = static_cast<IDropTarget *>(this);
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
		if (!refs) {
			ForgetDrag();
			delete this;
		}
		return refs;
	}
	HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *inData, DWORD inKeys, POINTL inPt, DWORD *outEffect) override
	{
		ForgetDrag();
		mDrag = (TDrag)UMemory::NewClear(sizeof(TDragObj));
		mDrag->data = inData;
		if (inData) inData->AddRef();
		return Report(msg_DragEnter, inKeys, inPt, outEffect);
	}
	HRESULT STDMETHODCALLTYPE DragOver(DWORD inKeys, POINTL inPt, DWORD *outEffect) override
	{
		return Report(msg_DragMove, inKeys, inPt, outEffect);
	}
	HRESULT STDMETHODCALLTYPE DragLeave() override
	{
		POINT p;
		::GetCursorPos(&p);
		Report(msg_DragLeave, 0, { p.x, p.y }, nullptr);
		ForgetDrag();
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE Drop(IDataObject *, DWORD inKeys, POINTL inPt, DWORD *outEffect) override
	{
		HRESULT result = Report(msg_Drop, inKeys, inPt, outEffect);
		ForgetDrag();
		return result;
	}

private:
	HRESULT Report(u32 inMsg, DWORD inKeys, POINTL inPt, DWORD *outEffect)
	{
		if (mDrag) {
			try {
				_WNDispatchDrag(mWindow, mDrag, inMsg, inKeys, SPoint(inPt.x, inPt.y));
			} catch (...) {
			}
		}
		if (outEffect) *outEffect = ActionToEffect(UDragAndDrop::GetDragAction(mDrag));
		return S_OK;
	}
	void ForgetDrag()
	{
		if (!mDrag) return;
		if (mDrag->data) mDrag->data->Release();
		UMemory::Dispose((TPtr)mDrag);
		mDrag = nullptr;
	}

	ULONG mRefs;
	TWindow mWindow;
	TDrag mDrag;
};

bool gOleStarted = false;

}

void _DDRegisterWinForDrop(HWND inWnd, TWindow inWindow)
{
	if (!gOleStarted) {
		::OleInitialize(nullptr);
		gOleStarted = true;
	}
	CDropTarget *target = new CDropTarget(inWindow);
	::RegisterDragDrop(inWnd, target);
	target->Release();
}

void _DDRevokeWinForDrop(HWND inWnd)
{
	::RevokeDragDrop(inWnd);
}
