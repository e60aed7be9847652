#pragma once
// Tasks: every request, transfer and listing runs as one, kept in the application's list and shown as a row.
#include "Base.h"
#include "UFieldData.h"

// The base of every task. The constructor registers the task (AddTask), the destructor removes it (RemoveTask).
class CMyTask {
public:
	virtual ~CMyTask();
	virtual void Process();
	virtual bool QueueUnder();
	virtual u32 GetShortDesc(u8 *outText, u32 inMaxSize);	// no length byte; the length is answered

	u16 mStage;	// 0: waiting in a queue
	u8 mIsFinished : 1;
	u8 mIsStandAlone : 1;	// survives the loss of the connection

protected:
	CMyTask(const u8 *inText, u16 inStage = 1);	// inText is the row's length-prefixed text; nil adds no row
	void SetProgress(u32 inValue, u32 inMax, const u8 *inText = nullptr);
	void Finish();	// sets mIsFinished and tells the application

private:
	CMyTask(const CMyTask &) = delete;
	CMyTask &operator=(const CMyTask &) = delete;
};

// A task with one transaction: the field list carries the request, then the reply.
class CMyTransactTask : public CMyTask {
public:
	~CMyTransactTask() override;

	StFieldData mFieldData;
	TTransactSession mTranSession;

protected:
	explicit CMyTransactTask(const u8 *inText) : CMyTask(inText), mTranSession(nullptr) {}
	void SendRequest(u16 inType);	// opens the send session on the connection and sends mFieldData
	// True once the reply is complete: it is then in mFieldData, the session disposed and CheckServerError run.
	bool TakeReply();
	// As TakeReply, but the server's error is given instead of checked.
	bool TakeReplyError(u32 &outError);
	bool IsReceiving();	// true while the reply arrives, its progress shown
};

// Only a row, while the client waits for something the server sends unasked.
class CMyDummyTask : public CMyTask {
public:
	CMyDummyTask(const u8 *inText, bool inIsLoginTask);
	bool IsLoginTask() const { return mIsLoginTask; }
	void FinishDummyTask();

	bool mIsLoginTask;
};

class CMyConnectTask : public CMyTask {
public:
	CMyConnectTask();
	~CMyConnectTask() override;
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyLoginTask : public CMyTransactTask {
public:
	CMyLoginTask(const u8 *inLogin, const u8 *inPassword);
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;

private:
	void LoggedInToOldServer();
	void LoggedInToNewServer();
};

class CMyAgreedTask : public CMyTransactTask {
public:
	CMyAgreedTask();
	~CMyAgreedTask() override;
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

class CMyGetOnlineUsersTask : public CMyTransactTask {
public:
	CMyGetOnlineUsersTask();
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
};

// The login's texts go on the wire with every byte complemented: a length-prefixed copy, bounded by inMaxSize.
void InvertLoginText(const u8 *inText, u8 *outText, u32 inMaxSize);
// A short description from a format with one length-prefixed text, cut to the buffer.
u32 FormatShortDesc(u8 *outText, u32 inMaxSize, const char *inFormat, const u8 *inText);

enum : u16 {
	tran_Login = 107,
	tran_ShowAgreement = 109,
	tran_DisconnectMsg = 111,
	tran_InviteToChat = 113,
	tran_Agreed = 121,
	tran_DownloadInfo = 211,
	tran_GetUserNameList = 300,
	tran_SetUserInfo = 304,
	tran_UserAccess = 354
};
enum : u32 { kClientVersion = 151, kFirstAgreementVersion = 150 };
