#pragma once
// Holders that own the views they handle: one view (a window's root, a scroller's content) or a list of them.
#include "CPtrList.h"
#include "CView.h"

class CViewContainer : public CViewHandler {
public:
	// Starts at index 0; each call yields the next child and advances the index.
	virtual bool GetNextView(CView *&outView, u32 &ioIndex) const = 0;

protected:
	~CViewContainer() = default;
};

class CSingleViewContainer : public CViewContainer {
public:
	CSingleViewContainer() : mView(nullptr) {}
	void HandleInstall(CView *inView) override;	// deletes a previously held view
	void HandleRemove(CView *inView) override;
	bool GetNextView(CView *&outView, u32 &ioIndex) const override;
	virtual ~CSingleViewContainer();
	virtual void SetView(CView *inView);	// null deletes the held view
	virtual CView *DetachView();	// the caller owns what is returned

	CView *mView;
};

class CMultiViewContainer : public CViewContainer {
public:
	CMultiViewContainer() : mIsDestructing(0) {}
	void HandleInstall(CView *inView) override;
	void HandleRemove(CView *inView) override;
	bool GetNextView(CView *&outView, u32 &ioIndex) const override;
	virtual ~CMultiViewContainer();
	void InstallView(CView *inView);
	void RemoveView(CView *inView);	// the caller owns the view from here on

	CPtrList<CView> mViewList;	// first at the bottom, last on top
	u8 mIsDestructing : 1;
};
