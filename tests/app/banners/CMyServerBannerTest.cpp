// The server's banner against the scripted peer: 122, the 212 request and its reply on the session port, the
// image over the transfer port one above it, and the agreement's image at an address.
#include "../AppTest.h"
#include "BannerTest.h"
#include "CImageView.h"
#include "CMyBannerPage.h"
#include "CMyDownloadBannerTask.h"
#include "CMyGetBannerTask.h"
#include "CSessionPeer.h"
#include "CTransferPeer.h"
#include "CorvaneBannerWin.h"
#include "CorvaneTasksWin.h"
#include "CorvaneToolbarWin.h"
#include "UMemory.h"
#include "URez.h"
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

const u32 kRef = 0x00B2C3D4;	// above 65,535: a 4-byte integer on the wire
const char kRefusedPage[] = "http://127.0.0.1:1/cgi-bin/network/banner.cgi";	// nothing listens there

TBytes Code(const char *inCode) { return TBytes(inCode, inCode + std::strlen(inCode)); }

std::string Text(const TBytes &inBytes) { return std::string(inBytes.begin(), inBytes.end()); }

TBytes HandleBytes(THdl inHdl)
{
	TBytes out(inHdl ? UMemory::GetSize(inHdl) : 0);
	if (!out.empty()) UMemory::Read(inHdl, 0, out.data(), (u32)out.size());
	return out;
}

class CMyServerBannerTest : public AppTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		// The rotation's fetches that a shown server banner starts go nowhere, at once.
		for (u32 i = 0; i < kBannerPageCount; i++) {
			_CopyPString(mPages[i], _GetBannerPageAddress(i), 255);
			_SetBannerPageAddress(i, P(kRefusedPage));
		}
		mTimeout = _GetBannerFetchTimeout();
		mPeers = PeerAdjacentPorts();
		ASSERT_TRUE(mPeers.session && mPeers.transfer);
		Connect();
	}
	void TearDown() override
	{
		AppTest::TearDown();
		mPeers.transfer.reset();
		mPeers.session.reset();
		for (u32 i = 0; i < kBannerPageCount; i++) _SetBannerPageAddress(i, mPages[i]);
		_SetBannerFetchTimeout(mTimeout);
	}
	CSessionPeer &Session() { return *mPeers.session; }
	CTransferPeer &Transfer() { return *mPeers.transfer; }
	// As if an application banner were up at the login, which then fetches no page; the tests begin from the
	// built-in banner.
	void Connect()
	{
		mApp->mIsAppBanner = true;
		ConnectGuest(Session());
		mApp->mIsAppBanner = false;
		EXPECT_EQ(mApp->mBannerTasks, 0u);
	}
	void Steps(u32 inSession, u32 inTransfer)
	{
		mSessionSteps = Session().StepsDone() + inSession;
		mTransferSteps = Transfer().StepsDone() + inTransfer;
	}
	// Both peers have run every step counted by Steps, and neither failed.
	bool PeersDone()
	{
		bool ok = Loop([&] { return (Session().StepsDone() >= mSessionSteps && Transfer().StepsDone() >= mTransferSteps) ||
			Session().Failed() || Transfer().Failed(); });
		return ok && !Session().Failed() && !Transfer().Failed();
	}
	// A 122 asking for a download, and its 212 answered with the reference number and the size.
	void OfferBanner(const char *inType, const char *inLink, u32 inSize)
	{
		SPeerServerBanner banner;
		banner.type = Code(inType);
		banner.hasAddress = inLink != nullptr;
		if (inLink) banner.address = inLink;
		Session().SendServerBanner(banner);
		Session().ExpectBannerRequest();
		SPeerTransferReply reply;
		reply.refNum = kRef;
		reply.size = inSize;
		Session().ReplyTransfer(reply);
	}
	CMyDownloadBannerTask *DownloadTask()
	{
		for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++)
			if (CMyDownloadBannerTask *t = dynamic_cast<CMyDownloadBannerTask *>(mApp->mTaskList.GetItem(i)))
				if (!t->mIsFinished) return t;
		return nullptr;
	}
	CMyGetBannerTask *PageTask(u32 inMsg)
	{
		for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++)
			if (CMyGetBannerTask *t = dynamic_cast<CMyGetBannerTask *>(mApp->mTaskList.GetItem(i)))
				if (!t->mIsFinished && t->mMsg == inMsg) return t;
		return nullptr;
	}
	bool NoDownload() { return Loop([&] { return DownloadTask() == nullptr; }); }
	// Whether the client opened a transfer connection: one it made waits in the backlog, so the accept finds it.
	bool TransferConnected()
	{
		std::atomic<int> connected(-1);
		Transfer().SetReadTimeout(1500);
		Transfer().Run([&](CTestPeer &p) { connected = p.EnsureConnection() ? 1 : 0; });
		EXPECT_TRUE(Loop([&] { return connected >= 0; }));
		return connected == 1;
	}
	std::string Errors() const
	{
		std::string out;
		for (const SError &e : mApp->errors)
			out += " error " + std::to_string(e.type) + "/" + std::to_string(e.id) + (e.silent ? " silent" : "");
		for (const auto &b : mApp->boxes) out += " box " + std::to_string(b.id) + " " + b.text;
		return out;
	}

	SPeerPair mPeers;
	u8 mPages[kBannerPageCount][256];
	u32 mTimeout = 0;
	u32 mSessionSteps = 0, mTransferSteps = 0;
};

// However the image comes (at once and closed straight after, in small pieces, or with bytes past its size), the
// server banner is exactly the announced bytes, with 122's link, and goes up in the main window with 1114.
TEST_F(CMyServerBannerTest, TheImageArrivesWholeAndGoesUp)
{
	const struct {
		const char *name;
		u32 width;
		u32 piece, pause;
		u32 extra;	// bytes sent past the announced size
	} kRows[] = {
		{"whole, closed at once", 60, 0, 0, 0},
		{"in pieces of 7 bytes", 44, 7, 1, 0},
		{"longer than announced", 70, 0, 0, 300},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		mApp->mBannerStartTime = 0;
		TBytes image = SolidBmp(row.width, 20, 0x3060C0);
		TBytes served = image;
		served.insert(served.end(), row.extra, 0xEE);
		Steps(3, 2);
		OfferBanner("BMP ", "http://ads.test/server", (u32)image.size());
		Transfer().ExpectHeader(kRef, 0, 2);
		Transfer().ServeBytes(served, row.piece, -1, row.pause);
		ASSERT_TRUE(PeersDone()) << Errors();
		ASSERT_TRUE(Loop([&] { return mApp->mAgreementImage && !DownloadTask() && mApp->mBannerStartTime; }))
			<< Errors();
		EXPECT_EQ(HandleBytes(mApp->mAgreementImage), image);
		EXPECT_EQ(mApp->mAgreementImageType, (u32)kImageType_BMP);
		EXPECT_EQ(PText(mApp->mAgreementImageURL), "http://ads.test/server");
		EXPECT_EQ(mApp->mAgreementImageCount, 0u);
		ASSERT_TRUE(mApp->mToolsWin->mImageView);
		EXPECT_EQ(mApp->mToolsWin->mImageView->mWidth, row.width);
		EXPECT_TRUE(mApp->errors.empty()) << Errors();
		EXPECT_TRUE(mApp->boxes.empty()) << Errors();
	}
}

// The reply decides before anything is connected or allocated: 0 bytes finish at once, a size past the cap ends
// the task silently, a server error is shown with its text. None opens a transfer connection or leaves an image.
TEST_F(CMyServerBannerTest, RepliesThatEndTheDownloadBeforeAConnection)
{
	const struct {
		const char *name;
		s64 size;
		u32 error;
		const char *text;
		s16 errorType;	// the silent error the task ends with, 0: none
	} kRows[] = {
		{"0 bytes", 0, 0, nullptr, 0},
		{"past the cap", (s64)kMaxBannerBytes + 1, 0, nullptr, errorType_Memory},
		{"far past the cap", 0xFFFFFFFF, 0, nullptr, errorType_Memory},
		{"a server error", 100, 1, "No banner today", errorType_General},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		mApp->errors.clear();
		mApp->boxes.clear();
		Steps(3, 0);
		SPeerServerBanner banner;
		banner.type = Code("JPEG");
		Session().SendServerBanner(banner);
		Session().ExpectBannerRequest();
		if (row.error) Session().ReplyError(row.error, row.text);
		else {
			SPeerTransferReply reply;
			reply.refNum = kRef;
			reply.size = row.size;
			Session().ReplyTransfer(reply);
		}
		ASSERT_TRUE(PeersDone()) << Errors();
		ASSERT_TRUE(NoDownload()) << Errors();
		if (row.errorType) { ASSERT_TRUE(Loop([&] { return !mApp->errors.empty(); })); }
		if (row.text) { ASSERT_TRUE(Loop([&] { return !mApp->boxes.empty(); })); }
		EXPECT_FALSE(TransferConnected());
		EXPECT_EQ(mApp->mAgreementImage, nullptr);
		ASSERT_EQ(mApp->errors.size(), row.errorType ? 1u : 0u) << Errors();
		if (row.errorType) {
			EXPECT_EQ(mApp->errors[0].type, row.errorType);
			EXPECT_TRUE(mApp->errors[0].silent);
		}
		ASSERT_EQ(mApp->boxes.size(), row.text ? 1u : 0u) << Errors();
		if (row.text) { EXPECT_EQ(mApp->boxes[0].text, row.text); }
		EXPECT_TRUE(mApp->mIsConnected);
	}
}

// An image cut short by the close leaves no server banner and no box: a banner is nothing the user asked for.
TEST_F(CMyServerBannerTest, AnImageCutShortLeavesNone)
{
	TBytes image = SolidBmp(40, 40, 0x20C040);
	Steps(3, 2);
	OfferBanner("BMP ", nullptr, (u32)image.size());
	Transfer().ExpectHeader(kRef, 0, 2);
	Transfer().ServeBytes(image, 100, (s64)image.size() / 2);
	ASSERT_TRUE(PeersDone()) << Errors();
	ASSERT_TRUE(NoDownload());
	EXPECT_EQ(mApp->mAgreementImage, nullptr);
	EXPECT_EQ(mApp->mBannerStartTime, 0u);	// nothing went up
	EXPECT_TRUE(mApp->errors.empty()) << Errors();
	EXPECT_TRUE(mApp->boxes.empty()) << Errors();
	EXPECT_TRUE(mApp->mIsConnected);
}

// A download half-way is ended by a second 122, by an agreement and by a disconnect: its connection closes and
// none of its bytes reach the server banner, which holds what came after it (or nothing).
TEST_F(CMyServerBannerTest, ASecondBannerAnAgreementOrADisconnectEndsTheDownload)
{
	enum EEnd { kSecondBanner, kAgreement, kDisconnect };
	const struct {
		const char *name;
		EEnd end;
	} kRows[] = {{"a second 122", kSecondBanner}, {"a 109", kAgreement}, {"a disconnect", kDisconnect}};
	// Static: the peer's step, which reads them, may outlive the test's body after the disconnect.
	static const TBytes first = SolidBmp(50, 30, 0xC03020);
	static std::atomic<bool> closed(false);
	TBytes agreement = SolidBmp(30, 30, 0x102030);
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		closed = false;
		Steps(3, 2);
		OfferBanner("BMP ", nullptr, (u32)first.size());
		Transfer().ExpectHeader(kRef, 0, 2);
		Transfer().Run([](CTestPeer &p) {
			if (!p.SendAllBytes(first.data(), 100)) return p.MarkFailed();
			u8 byte;
			closed = p.WaitForData(kTestPatience) && p.RecvSome(&byte, 1) == 0;
			p.SendAllBytes(first.data() + 100, (u32)first.size() - 100);
			p.CloseConnection();
		});
		ASSERT_TRUE(Loop([&] { return DownloadTask() && DownloadTask()->mDownloadedSize == 100; })) << Errors();
		if (row.end == kSecondBanner) {
			Steps(1, 0);
			SPeerServerBanner second;
			second.type = Code("URL ");	// without an address: no banner at all
			Session().SendServerBanner(second);
		} else if (row.end == kAgreement) {
			Steps(1, 0);
			SPeerAgreement a;
			a.hasText = false;
			a.noAgreement = 1;
			a.imageType = PeerInteger(5);
			a.image = agreement;
			Session().SendAgreement(a);
		} else mApp->DoDisconnect();
		// The session's end deletes the task; that its connection's close reaches the peer is checked for the
		// other two only (not seen within the watchdog under Wine after a disconnect: left open).
		if (row.end != kDisconnect) {
			Steps(0, 1);
			ASSERT_TRUE(Loop([&] { return Transfer().StepsDone() >= mTransferSteps; })) << Errors();
			EXPECT_TRUE(closed);
		}
		ASSERT_TRUE(NoDownload());
		if (row.end == kAgreement) {
			ASSERT_TRUE(Loop([&] { return mApp->mAgreementImage != nullptr; }));
			EXPECT_EQ(HandleBytes(mApp->mAgreementImage), agreement);
			EXPECT_EQ(mApp->mAgreementImageType, (u32)kImageType_BMP);
		} else {
			EXPECT_EQ(mApp->mAgreementImage, nullptr);
			EXPECT_EQ(mApp->mAgreementImageType, 0u);
		}
		EXPECT_TRUE(mApp->errors.empty()) << Errors();
	}
}

// 122's types: the image types are downloaded (PICT too, which only servers may send), an unknown one as well but
// never shown; 152 missing or of another length is unknown; "URL " without an address starts nothing.
TEST_F(CMyServerBannerTest, EachTypeOfBannerTakesItsWay)
{
	const struct {
		const char *name;
		bool hasType;
		const char *type;
		const char *link;
		bool downloads;
		u32 storedType;
		bool goesUp;
	} kRows[] = {
		{"JPEG with a link", true, "JPEG", "http://ads.test/j", true, kImageType_JPEG, true},
		{"GIFf without one", true, "GIFf", nullptr, true, kImageType_GIF, true},
		{"PICT", true, "PICT", "mailto:ads@ads.test", true, kImageType_PICT, true},
		{"an unknown type", true, "TIFF", nullptr, true, 0x54494646, false},
		{"152 of 3 bytes", true, "BMP", nullptr, true, 0, false},
		{"no 152", false, "", nullptr, true, 0, false},
		{"URL  without an address", true, "URL ", nullptr, false, 0, false},
	};
	TBytes bytes = SolidBmp(8, 8, 0xFFFFFF);	// not of the types it is called: only stored and counted
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		mApp->mBannerStartTime = 0;
		SPeerServerBanner banner;
		banner.hasType = row.hasType;
		banner.type = Code(row.type);
		banner.hasAddress = row.link != nullptr;
		if (row.link) banner.address = row.link;
		if (row.downloads) {
			Steps(3, 2);
			Session().SendServerBanner(banner);
			Session().ExpectBannerRequest();
			SPeerTransferReply reply;
			reply.refNum = kRef;
			reply.size = (s64)bytes.size();
			Session().ReplyTransfer(reply);
			Transfer().ExpectHeader(kRef, 0, 2);
			Transfer().ServeBytes(bytes);
			ASSERT_TRUE(PeersDone()) << Errors();
			ASSERT_TRUE(Loop([&] { return mApp->mAgreementImage && !DownloadTask(); })) << Errors();
			EXPECT_EQ(HandleBytes(mApp->mAgreementImage), bytes);
		} else {
			// Something to clear, so that the test can tell the 122 was handled.
			mApp->SetAgreementImage(bytes.data(), (u32)bytes.size(), kImageType_BMP, nullptr, nullptr, 0);
			Steps(1, 0);
			Session().SendServerBanner(banner);
			ASSERT_TRUE(PeersDone());
			ASSERT_TRUE(Loop([&] { return mApp->mAgreementImage == nullptr; }));
			EXPECT_EQ(DownloadTask(), nullptr);
			EXPECT_EQ(PageTask(msg_ShowServerBanner), nullptr);
		}
		EXPECT_EQ(mApp->mAgreementImageType, row.storedType);
		EXPECT_EQ(PText(mApp->mAgreementImageURL), row.link ? row.link : "");
		// 1114 puts up only the four image types.
		if (row.goesUp) { EXPECT_TRUE(Loop([&] { return mApp->mBannerStartTime != 0; })); }
		else { EXPECT_EQ(mApp->mBannerStartTime, 0u); }
	}
}

// "URL ": the page a server names is fetched as a page banner that lands as the server banner; its update marker
// is ignored even when the page is one of ours.
TEST_F(CMyServerBannerTest, APageNamedByTheServerIsFetchedAndItsMarkerIgnored)
{
	CTestPeer web;
	std::vector<std::string> requests;
	std::string page = "http://127.0.0.1:" + std::to_string(web.Port()) + "/cgi-bin/network/banner.cgi";
	_SetBannerPageAddress(0, P(page.c_str()));
	TBytes image = SolidBmp(64, 24, 0x4080C0);
	ServeHttp(web, HttpAnswer("text/html", "<UPDATE_CORVANE_VERSION><a href=\"http://ads.test/p\"><img src=\"b.bmp\""
		" alt=\"Server tip\"></a>"), &requests);
	ServeHttp(web, HttpAnswer("image/bmp", Text(image)), &requests);
	SPeerServerBanner banner;
	banner.type = Code("URL ");
	banner.hasAddress = true;
	banner.address = page;
	Steps(1, 0);
	Session().SendServerBanner(banner);
	ASSERT_TRUE(PeersDone());
	ASSERT_TRUE(Loop([&] { return mApp->mAgreementImage && !PageTask(msg_ShowServerBanner) && mApp->mBannerStartTime; }))
		<< Errors();
	EXPECT_EQ(HandleBytes(mApp->mAgreementImage), image);
	EXPECT_EQ(mApp->mAgreementImageType, (u32)kImageType_BMP);
	EXPECT_EQ(PText(mApp->mAgreementImageURL), "http://ads.test/p");
	EXPECT_EQ(PText(mApp->mAgreementImageComment), "Server tip");
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[0].rfind("GET /cgi-bin/network/banner.cgi ", 0), 0u) << requests[0];
	EXPECT_NE(requests[0].find("Referer: 127.0.0.1"), std::string::npos) << requests[0];
	EXPECT_EQ(requests[1].rfind("GET /cgi-bin/network/b.bmp ", 0), 0u) << requests[1];
	EXPECT_FALSE(mApp->mUpdateRequested);
	ASSERT_TRUE(mApp->mToolsWin->mImageView);
	EXPECT_EQ(mApp->mToolsWin->mImageView->mWidth, 64u);
}

// The rotation's server turn: with the default ratio 3 the server banner takes every fourth turn, only while
// connected and agreed and only for the four image types.
TEST_F(CMyServerBannerTest, TheServerBannerTakesEveryFourthTurn)
{
	TBytes image = SolidBmp(20, 20, 0x808080);
	const struct {
		const char *name;
		u32 type;
		bool agreed;
		const char *turns;	// one letter a call: S the server's turn, a an application banner's
	} kRows[] = {
		{"a BMP", kImageType_BMP, true, "aaaSaaaS"},
		{"a PICT", kImageType_PICT, true, "aaaSaaaS"},
		{"an unknown type", 0x54494646, true, "aaaaaaaa"},
		{"before the agreement", kImageType_BMP, false, "aaaaaaaa"},
	};
	mApp->mServRatio = 3;
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		mApp->SetAgreementImage(image.data(), (u32)image.size(), row.type, nullptr, nullptr, 0);
		mApp->mIsAgreed = row.agreed;
		std::string turns;
		for (int i = 0; i < 8; i++) turns += mApp->DoCheckServerBanner() ? 'S' : 'a';
		EXPECT_EQ(turns, row.turns);
	}
	mApp->mIsAgreed = true;
}

// The agreement's own image (151) takes its type from 152: 3 to 6, or the four-letter codes in little-endian
// order. With nothing to agree to it goes up as the server's banner. Other numbers, and 1 (an address) without
// 153, bring no image.
TEST_F(CMyServerBannerTest, AnAgreementsImageTakesItsTypeFromEitherForm)
{
	ASSERT_TRUE(UseProgramRez());
	StRezLoader builtIn(0x4A504547, 128);	// the built-in banner: a JPEG 500 wide
	ASSERT_TRUE(builtIn.hdl);
	const TBytes jpeg = HandleBytes(builtIn.hdl), gif = OnePixelGif();
	const TBytes marker = SolidBmp(2, 2, 0);
	const struct {
		const char *name;
		TBytes code;
		TBytes image;
		u32 type;	// 0: no image
		u32 width;	// as shown in the main window; 0: not drawn (a PICT here is a BMP's bytes)
	} kRows[] = {
		{"3, a JPEG", PeerInteger(3), jpeg, kImageType_JPEG, 500},
		{"4, a GIF", PeerInteger(4), gif, kImageType_GIF, 1},
		{"5, a BMP", PeerInteger(5), SolidBmp(30, 20, 0x20A040), kImageType_BMP, 30},
		{"6, a PICT", PeerInteger(6), SolidBmp(8, 8, 0x808080), kImageType_PICT, 0},
		{"JPEG little-endian", PeerLittleEndianCode("JPEG"), jpeg, kImageType_JPEG, 500},
		{"GIFf little-endian", PeerLittleEndianCode("GIFf"), gif, kImageType_GIF, 1},
		{"BMP  little-endian", PeerLittleEndianCode("BMP "), SolidBmp(31, 20, 0x20A040), kImageType_BMP, 31},
		{"PICT little-endian", PeerLittleEndianCode("PICT"), SolidBmp(8, 8, 0x808080), kImageType_PICT, 0},
		{"2, no type", PeerInteger(2), SolidBmp(32, 20, 0), 0, 0},
		{"7, no type", PeerInteger(7), SolidBmp(32, 20, 0), 0, 0},
		{"1 without an address", PeerInteger(1), SolidBmp(32, 20, 0), 0, 0},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		// Something the 109 replaces, so that the test can tell it was taken.
		mApp->SetAgreementImage(marker.data(), (u32)marker.size(), 0x54455354, nullptr, nullptr, 0);
		mApp->mBannerStartTime = 0;
		Steps(1, 0);
		SPeerAgreement a;
		a.hasText = false;
		a.noAgreement = 1;
		a.imageType = row.code;
		a.image = row.image;
		Session().SendAgreement(a);
		ASSERT_TRUE(PeersDone());
		ASSERT_TRUE(Loop([&] { return HandleBytes(mApp->mAgreementImage) != marker; })) << Errors();
		EXPECT_EQ(mApp->mAgreementImageType, row.type);
		EXPECT_EQ(HandleBytes(mApp->mAgreementImage), row.type ? row.image : TBytes());
		if (!row.type) continue;
		EXPECT_TRUE(Loop([&] {
			CImageView *view = mApp->mToolsWin->mImageView;
			return mApp->mBannerStartTime != 0 && (!row.width || (view && view->mWidth == row.width));
		})) << Errors();
	}
}

// The agreement's image at an address (152 of 1, or its little-endian form): fetched under "Loading
// Agreement...", then shown in the agreement window above the text; an address that cannot be fetched still
// brings the agreement.
TEST_F(CMyServerBannerTest, AnAgreementImageAtAnAddressIsFetchedFirst)
{
	CTestPeer web;
	TBytes image = SolidBmp(120, 40, 0x40A040);
	std::string page = "http://127.0.0.1:" + std::to_string(web.Port()) + "/agree.html";
	const struct {
		const char *name;
		TBytes type;
		std::string address;
		bool fetched;
	} kRows[] = {
		{"1 in wire order", PeerInteger(1), page, true},
		{"URL  in little-endian order", PeerLittleEndianCode("URL "), page, true},
		{"an address that cannot be fetched", PeerInteger(1), "ftp://127.0.0.1/agree", false},
	};
	std::vector<std::string> rowRequests[3];	// the peer's steps may outlive a row that failed
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		std::vector<std::string> &requests = rowRequests[&row - kRows];
		if (row.fetched) {
			ServeHttp(web, HttpAnswer("text/html", "<img src=\"/a.bmp\">"), &requests);
			ServeHttp(web, HttpAnswer("image/bmp", Text(image)), &requests);
		}
		bool sawImage = false;
		u32 shown = 0;
		SModalProbe probe([&](CWindow *inWin) {
			CMyAgreementWin *win = dynamic_cast<CMyAgreementWin *>(inWin);
			if (!win) return;
			shown++;
			sawImage = win->mImageView && win->mImageView->mWidth == 120;
			SendHit(win, 1);
		});
		Steps(1, 0);
		SPeerAgreement a;
		a.text = "Be kind.";
		a.imageType = row.type;
		a.hasImageAddress = true;
		a.imageAddress = row.address;
		Session().SendAgreement(a);
		ASSERT_TRUE(Loop([&] { return shown > 0; })) << Errors();
		EXPECT_EQ(requests.size(), row.fetched ? 2u : 0u);
		EXPECT_EQ(sawImage, row.fetched);
		EXPECT_EQ(mApp->mAgreementImage != nullptr, row.fetched);
		EXPECT_TRUE(mApp->errors.empty()) << Errors();
		ASSERT_TRUE(Loop([&] { return !PageTask(msg_ShowAgreement) && !mApp->mAgreementWin; }));
	}
	EXPECT_FALSE(web.Failed());
}

}
