#include "CDecompressJpeg.h"
#include "UMemory.h"
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

// libjpeg reads straight from the caller's buffer, which holds the file from its first byte. When the bytes run
// out it suspends, and the next Decompress hands over what has arrived from libjpeg's restart point on: a
// suspended unit (a marker, an MCU) is read again from its start, never from the middle.
struct SJpegMemSource {
	jpeg_source_mgr pub;
	const u8 *data;		// the caller's buffer; valid only during Decompress
	u32 totalSize;
	u32 offset;			// file position of the end of the bytes handed to libjpeg; a skip may pass the bytes received
	u32 available;
	u32 bufferSize;		// libjpeg is resumed only when this many new bytes have arrived, or the whole file
	boolean startOfFile;
	bool atEnd;			// libjpeg holds the end marker made up for a file that stops early
	u32 scanEnd;		// file position just past the marker found to end an arithmetic-coded scan
	u32 scannedTo;		// where the search for that marker goes on when more bytes arrive
};

struct SJpegDecoder {
	jpeg_decompress_struct info;
	jpeg_error_mgr error;
	bool suspended;	// libjpeg waits for bytes not handed over yet
};

namespace {

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
const u16 kTransferSize = 2048;

SJpegMemSource *Source(j_decompress_ptr inInfo)
{
	return (SJpegMemSource *)inInfo->src;
}

// Well-formed files that this build cannot decode with 8-bit samples: other precisions, lossless and hierarchical
// processes, more components or larger sizes than libjpeg's limits, sampling ratios it has no upsampler for.
bool IsUnsupported(const jpeg_error_mgr &inError)
{
	switch (inError.msg_code) {
		case JERR_BAD_PRECISION:
			return inError.msg_parm.i[0] == 12;
		case JERR_COMPONENT_COUNT:	// also raised for more than 4 components in a scan, which no file may have
			return inError.msg_parm.i[1] == MAX_COMPONENTS;
		case JERR_SOF_UNSUPPORTED:
		case JERR_ARITH_NOTIMPL:
		case JERR_NOT_COMPILED:
		case JERR_FRACT_SAMPLE_NOTIMPL:
		case JERR_CONVERSION_NOTIMPL:
		case JERR_IMAGE_TOO_BIG:
		case JERR_WIDTH_OVERFLOW:
			return true;
		default:
			return false;
	}
}

void ErrorExit(j_common_ptr inInfo)
{
	bool unsupported = IsUnsupported(*inInfo->err);
	CErrorMessage::Throw(unsupported ? CErrorMessage::error_Unsupported : CErrorMessage::error_Structure);
}

void OutputMessage(j_common_ptr)
{
}

void InitSource(j_decompress_ptr inInfo)
{
	// Bytes may have been handed over before libjpeg starts reading.
	Source(inInfo)->startOfFile = Source(inInfo)->offset == 0;
}

// Suspends while the file is incomplete; the whole file is handed over at once, then a made-up end marker.
boolean FillInputBuffer(j_decompress_ptr inInfo)
{
	SJpegMemSource *src = Source(inInfo);
	if (!src->data || src->available < src->totalSize) return FALSE;
	if (src->offset < src->totalSize) {
		src->pub.next_input_byte = src->data + src->offset;
		src->pub.bytes_in_buffer = src->totalSize - src->offset;
		src->offset = src->totalSize;
	} else {
		if (src->startOfFile) ERREXIT(inInfo, JERR_INPUT_EMPTY);
		WARNMS(inInfo, JWRN_JPEG_EOF);
		src->pub.next_input_byte = kEndOfImage;
		src->pub.bytes_in_buffer = sizeof(kEndOfImage);
		src->atEnd = true;
	}
	src->startOfFile = FALSE;
	return TRUE;
}

// May not suspend: what lies past the bytes handed over is dropped by moving the handover point past it.
void SkipInputData(j_decompress_ptr inInfo, long inCount)
{
	if (inCount <= 0) return;
	SJpegMemSource *src = Source(inInfo);
	if ((size_t)inCount <= src->pub.bytes_in_buffer) {
		src->pub.next_input_byte += inCount;
		src->pub.bytes_in_buffer -= (size_t)inCount;
		return;
	}
	if (src->atEnd) {
		src->pub.bytes_in_buffer = 0;
		return;
	}
	u64 end = (u64)src->offset + (u64)inCount - src->pub.bytes_in_buffer;
	src->offset = end > src->totalSize ? src->totalSize : (u32)end;
	src->pub.next_input_byte = src->data + (src->offset < src->available ? src->offset : src->available);
	src->pub.bytes_in_buffer = 0;
}

void TermSource(j_decompress_ptr)
{
}

void jpeg_stdio_src(j_decompress_ptr inInfo, u16 inBufferSize, u32 inTotalSize)
{
	if (!inInfo->src)
		inInfo->src = (jpeg_source_mgr *)(*inInfo->mem->alloc_small)((j_common_ptr)inInfo, JPOOL_PERMANENT,
			sizeof(SJpegMemSource));
	SJpegMemSource *src = Source(inInfo);
	src->pub.init_source = InitSource;
	src->pub.fill_input_buffer = FillInputBuffer;
	src->pub.skip_input_data = SkipInputData;
	src->pub.resync_to_restart = jpeg_resync_to_restart;
	src->pub.term_source = TermSource;
	src->pub.next_input_byte = nullptr;
	src->pub.bytes_in_buffer = 0;
	src->data = nullptr;
	src->totalSize = inTotalSize;
	src->offset = 0;
	src->available = 0;
	src->bufferSize = inBufferSize;
	src->startOfFile = TRUE;
	src->atEnd = false;
	src->scanEnd = 0;
	src->scannedTo = 0;
}

// File position of libjpeg's restart point: what it has consumed for good.
u32 RestartPoint(const SJpegMemSource *inSource)
{
	if (inSource->atEnd) return inSource->totalSize;
	return inSource->offset - (u32)inSource->pub.bytes_in_buffer;
}

// Points libjpeg at the caller's buffer again; true when new bytes were handed over, or the file has just become
// whole (after a skip past its end libjpeg waits for no bytes, only for the end).
bool HandOver(SJpegMemSource *ioSource, const u8 *inData, u32 inBytes)
{
	bool wasWhole = ioSource->available == ioSource->totalSize;
	ioSource->data = inData;
	ioSource->available = inBytes < ioSource->totalSize ? inBytes : ioSource->totalSize;
	if (ioSource->atEnd) return false;
	u32 restart = RestartPoint(ioSource);
	bool handed = !wasWhole && ioSource->available == ioSource->totalSize;
	if (ioSource->available > ioSource->offset && (ioSource->available - ioSource->offset >= ioSource->bufferSize ||
			ioSource->available == ioSource->totalSize)) {
		ioSource->offset = ioSource->available;
		ioSource->startOfFile = FALSE;
		handed = true;
	}
	// After a skip past the bytes received the restart point lies beyond them, and nothing is handed over yet.
	u32 from = restart < ioSource->available ? restart : ioSource->available;
	ioSource->pub.next_input_byte = inData + from;
	ioSource->pub.bytes_in_buffer = ioSource->offset > restart ? ioSource->offset - restart : 0;
	return handed;
}

// A marker libjpeg never reads past inside an arithmetic-coded scan. Past restart markers it decodes on, and past
// the invalid codes below 0xC0 it may look for the next marker when a restart is due.
bool EndsArithmeticScan(int inCode)
{
	return inCode >= 0xC0 && (inCode < JPEG_RST0 || inCode > JPEG_RST0 + 7);
}

// libjpeg's arithmetic decoder cannot suspend (it fails when the bytes run out), so its scan goes to libjpeg only
// once the bytes handed over reach the marker that ends the scan, or the whole file has arrived. Inside a scan an
// 0xFF is followed by a stuffed zero, fill bytes or a marker.
bool ScanHandedOver(j_decompress_ptr inInfo)
{
	SJpegMemSource *src = Source(inInfo);
	if (!inInfo->arith_code || src->available >= src->totalSize || jpeg_input_complete(inInfo)) return true;
	// The marker that ends the scan is read already: the scan's data has all been consumed.
	if (EndsArithmeticScan(inInfo->unread_marker)) return true;
	u32 from = RestartPoint(src);
	if (from < src->scanEnd) return true;
	u32 end = src->offset < src->available ? src->offset : src->available;
	u32 at = from > src->scannedTo ? from : src->scannedTo;
	for (; at + 1 < end; at++) {
		if (src->data[at] != 0xFF) continue;
		u8 code = src->data[at + 1];
		if (code == 0xFF) continue;
		if (!EndsArithmeticScan(code)) {
			at++;
			continue;
		}
		src->scanEnd = src->scannedTo = at + 2;
		return true;
	}
	src->scannedTo = at;
	return false;
}

// The header is read once this much of a file of the given size has arrived.
u32 HeaderWait(u32 inTotalSize)
{
	if (inTotalSize >= 12288) return 12288;
	if (inTotalSize >= 7168) return 7168;
	return 0;
}

}

CDecompressJpeg::CDecompressJpeg(u32 inTotalSize, bool inSilent)
	: CDecompressImage(inTotalSize, inSilent, false), mColorSpace(JCS_RGB), mJpeg(nullptr), mReadStage(read_Header),
	  mScanStage(0)
{
	mJpeg = (SJpegDecoder *)UMemory::NewClear(sizeof(SJpegDecoder));
	jpeg_decompress_struct &info = mJpeg->info;
	info.err = jpeg_std_error(&mJpeg->error);
	mJpeg->error.error_exit = ErrorExit;
	mJpeg->error.output_message = OutputMessage;
	try {
		jpeg_create_decompress(&info);
		jpeg_stdio_src(&info, kTransferSize, inTotalSize);
	} catch (CErrorMessage &error) {
		DestroyDecompressor();
		ShowError(error);
		throw;
	}
}

CDecompressJpeg::~CDecompressJpeg()
{
	DestroyDecompressor();
}

void CDecompressJpeg::DestroyDecompressor()
{
	if (!mJpeg) return;
	jpeg_destroy_decompress(&mJpeg->info);
	UMemory::Dispose((TPtr)mJpeg);
	mJpeg = nullptr;
	mReadStage = read_Done;
}

bool CDecompressJpeg::Decompress(const void *inData, u32 inBytes)
{
	mBuffer = (const u8 *)inData;
	mBytesInBuffer = inBytes;
	if (!mJpeg) {
		// Done, or failed before: a failed decoder is not complete.
		return false;
	}
	try {
		SJpegMemSource *src = Source(&mJpeg->info);
		// Resuming without new bytes would only read the suspended unit again.
		if (!HandOver(src, mBuffer, inBytes) && mJpeg->suspended) return false;
		return ReadJpegImage();
	} catch (CErrorMessage &error) {
		DestroyDecompressor();
		ShowError(error);
		throw;
	}
}

bool CDecompressJpeg::ReadJpegImage()
{
	u32 startRows = mReadRows;
	bool passShown = false;
	SJpegMemSource *src = Source(&mJpeg->info);
	for (bool going = true; going && mJpeg;) {
		switch (mReadStage) {
			case read_Header:
				going = ReadHeader();
				break;
			case read_Start:
				if ((going = jpeg_start_decompress(&mJpeg->info))) StartImage();
				break;
			case read_Rows:
				if (!mJpeg->info.buffered_image) {
					if ((going = ReadRows())) mReadStage = read_Finish;
				} else {
					bool wasFull = mFullUpdate;
					going = ReadScans();
					passShown |= mFullUpdate && !wasFull;
				}
				break;
			case read_Finish:
				if ((going = ScanHandedOver(&mJpeg->info) && jpeg_finish_decompress(&mJpeg->info))) {
					mOffset = RestartPoint(src);
					DestroyDecompressor();
					mIsComplete = true;
				}
				break;
			default:
				going = false;
		}
	}
	if (mJpeg) {
		mOffset = RestartPoint(src);
		mJpeg->suspended = mReadStage != read_Header || mBytesInBuffer >= HeaderWait(mBufferSize);
	}
	// A new pass starts again at the top, so a finished pass may leave the row count where it was.
	return mReadRows > startRows || passShown;
}

bool CDecompressJpeg::ReadHeader()
{
	if (mBytesInBuffer < HeaderWait(mBufferSize)) return false;
	jpeg_decompress_struct &info = mJpeg->info;
	if (jpeg_read_header(&info, TRUE) == JPEG_SUSPENDED) return false;
	if (jpeg_has_multiple_scans(&info)) info.buffered_image = TRUE;
	// Refused before libjpeg allocates anything for the picture.
	if (info.out_color_space != JCS_GRAYSCALE && info.out_color_space != JCS_RGB)
		CErrorMessage::Throw(CErrorMessage::error_Unsupported);
	jpeg_calc_output_dimensions(&info);
	CheckImageSize(info.output_width, info.output_height, info.output_width * info.output_components);
	mReadStage = read_Start;
	return true;
}

void CDecompressJpeg::StartImage()
{
	jpeg_decompress_struct &info = mJpeg->info;
	mColorSpace = (u8)info.out_color_space;
	ClearPixmap();
	mPixmap.width = info.output_width;
	mPixmap.height = info.output_height;
	mPixmap.depth = 8 * info.out_color_components;
	mPixmap.rowBytes = info.output_width * info.output_components;
	mPixmap.colorCount = info.actual_number_of_colors;
	mPixmap.data = UMemory::NewClear((size_t)mPixmap.rowBytes * mPixmap.height);
	if (info.output_components == 1) {
		mPixmap.colorCount = 256;
		mPixmap.colorTab = (u32 *)UMemory::NewClear(256 * 4);
		u8 *entry = (u8 *)mPixmap.colorTab;
		for (u32 i = 0; i < 256; i++, entry += 4) entry[0] = entry[1] = entry[2] = (u8)i;
	}
	mReadStage = read_Rows;
	mScanStage = scan_Consume;
}

// Rows of the current output pass into the pixmap; true when all are in.
bool CDecompressJpeg::ReadRows()
{
	jpeg_decompress_struct &info = mJpeg->info;
	if (!ScanHandedOver(&info)) return false;
	while (info.output_scanline < info.output_height) {
		JSAMPROW row = (JSAMPROW)mPixmap.data + (size_t)info.output_scanline * mPixmap.rowBytes;
		if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
		mReadRows = info.output_scanline;
	}
	return true;
}

// One scan stage of buffered-image mode; false when libjpeg suspended.
bool CDecompressJpeg::ReadScans()
{
	jpeg_decompress_struct &info = mJpeg->info;
	switch (mScanStage) {
		case scan_Consume:
			for (;;) {
				if (!ScanHandedOver(&info)) return false;
				int result = jpeg_consume_input(&info);
				if (result == JPEG_SUSPENDED) return false;
				if (result == JPEG_SCAN_COMPLETED) break;
				// After the last scan libjpeg answers this for ever: show what is not shown yet, then finish.
				if (result == JPEG_REACHED_EOI) {
					if (info.output_scan_number < info.input_scan_number) break;
					mReadStage = read_Finish;
					return true;
				}
			}
			mScanStage = scan_StartOutput;
			return true;
		case scan_StartOutput:
			if (!jpeg_start_output(&info, info.input_scan_number)) return false;
			mReadRows = 0;
			mScanStage = scan_Rows;
			return true;
		case scan_Rows:
			if (!ReadRows()) return false;
			mScanStage = scan_FinishOutput;
			return true;
		default:
			if (!jpeg_finish_output(&info)) return false;
			mFullUpdate = true;
			mScanStage = scan_Consume;
			if (jpeg_input_complete(&info)) mReadStage = read_Finish;
			return true;
	}
}
