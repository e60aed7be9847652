#pragma once
// The server's banner image (transaction 122): 212 asks for it, the reply gives the reference number and the
// size, and the image comes over a transfer connection of type 2 into a block of the task's own. Only a whole
// image reaches the application's server banner, with message 1114; a lost link, a second 122 or an agreement
// ends the task and leaves none.
#include "CMyBannerAssembler.h"
#include "CMyTransferTask.h"

enum : u16 { tran_ServerBanner = 122, tran_DownloadBanner = 212 };

class CMyDownloadBannerTask : public CMyTransferTask {
public:
	// inType is the 122's image type, inLink its link (length-prefixed, null for none).
	CMyDownloadBannerTask(u32 inType, const u8 *inLink);
	~CMyDownloadBannerTask() override;	// the connection is closed, not only let go
	void Process() override;
	bool QueueUnder() override;	// the base task's: a banner holds no queued transfer back
	void End();	// finished at once, the connection closed: no image of it lands

	u32 mDownloadedSize;
	u32 mImageType;
	u8 mLink[256];

protected:
	void FormatRow(u8 *outText, const u8 *inStats) override;

private:
	void TakeBannerReply();
	void ReceiveImage();
	CMyBannerAssembler mImage;
};
