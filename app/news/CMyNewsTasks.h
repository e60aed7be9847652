#pragma once
// The news requests: bundle listings (370) and their start-up form, new bundles (381) and categories (382),
// deleting either (380), article listings (371), articles (400), posts (410), deleting articles (411), and the
// flat board's fetch (101) and post (103).
#include "CMyPathTask.h"

class CMyGetNewsCatListTask : public CMyPathTask {
public:
	CMyGetNewsCatListTask(const void *inPath, u32 inPathSize);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyStartupGetNewsCatListTask : public CMyGetNewsCatListTask {
public:
	CMyStartupGetNewsCatListTask(const void *inPath, u32 inPathSize, const u8 *inCategoryName);
	void Process() override;
	u8 mCategoryName[256];	// a category to open once the listing has arrived; empty when none

private:
	void ShowListing();
	void RetryParent();
};

// A new bundle or category: its name in the name's field, in the bundle of the path, whose listing goes stale.
class CMyNewNewsItemTask : public CMyTransactTask {
public:
	void Process() override;
	u8 mName[256];

protected:
	// inProgress: the task's text, %#s the name.
	CMyNewNewsItemTask(const void *inPath, u32 inPathSize, const u8 *inName, u16 inNameField, u16 inTranType,
		const char *inProgress);
};

class CMyNewNewsFldrTask : public CMyNewNewsItemTask {
public:
	CMyNewNewsFldrTask(const void *inPath, u32 inPathSize, const u8 *inName);
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyNewNewsCatTask : public CMyNewNewsItemTask {
public:
	CMyNewNewsCatTask(const void *inPath, u32 inPathSize, const u8 *inName);
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

// Deleting a bundle closes its open bundle window, deleting a category its open article list window.
class CMyDeleteNewsFldrItemTask : public CMyTransactTask {
public:
	CMyDeleteNewsFldrItemTask(const u8 *inName, u8 inType, const void *inPath, u32 inPathSize);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
	u8 mName[256];
};

class CMyGetNewsArtListTask : public CMyPathTask {
public:
	CMyGetNewsArtListTask(const void *inPath, u32 inPathSize);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyGetNewsArticleDataTask : public CMyPathTask {
public:
	// inAction: the navigation that asked (1170, 1171, 1176, 1177), else 0.
	CMyGetNewsArticleDataTask(const void *inPath, u32 inPathSize, u32 inID, const u8 *inTitle, const char *inFlavor,
		u32 inAction);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
	bool GetThisNewsArticle(const void *inPath, u32 inPathSize, u32 inID) const;
	u32 mID;
	u32 mInfoAction;
	u8 mTitle[256];
};

class CMyPostNewsTextArticle : public CMyTransactTask {
public:
	CMyPostNewsTextArticle(const void *inPath, u32 inPathSize, u32 inParentID, const u8 *inTitle, u32 inFlags,
		const void *inText, u32 inTextSize);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
	u8 mName[256];
};

class CMyNewsDeleteArticTask : public CMyTransactTask {
public:
	CMyNewsDeleteArticTask(const void *inPath, u32 inPathSize, u32 inID, const u8 *inTitle, bool inWithReplies);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
	u8 mName[256];
};

class CMyGetOldNewsTask : public CMyTransactTask {
public:
	CMyGetOldNewsTask();
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyOldPostNewsTask : public CMyTransactTask {
public:
	CMyOldPostNewsTask(const void *inText, u32 inSize);
	void Process() override;
};
