// The news read history over a file in memory: opened (a damaged file set aside and a new one made), a few lists
// loaded, marked and written; the written file must open again as it is, with the lists it wrote apart from its
// table and its bitmap.
#include "CMyNewsReadHistory.h"
#include "FuzzPlatform.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UGUID.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kHistoryPath[] = "C:\\Corvane\\Data\\News History";

TFileSysRef NewHistoryRef()
{
	return UFileSys::New(kProgramFolder, (const u8 *)"\x04" "Data", (const u8 *)"\x0C" "News History", 0, nullptr);
}

SGUID GuidOf(u8 inByte)
{
	u8 flat[kGUIDFlatSize] = {};
	flat[0] = inByte >= 0xF0 ? 0 : 0xA0;	// a few inputs name the all-zero GUID
	flat[15] = inByte >= 0xF0 ? 0 : inByte;
	SGUID guid;
	UGUID::Unflatten(guid, flat);
	return guid;
}

// Steps of two bytes each: what to do and with what.
void RunSteps(CMyNewsReadHistory &ioHistory, const std::vector<u8> &inSteps)
{
	CNZReadList *list = nullptr;
	for (size_t i = 0; i + 1 < inSteps.size(); i += 2) {
		u8 what = inSteps[i], with = inSteps[i + 1];
		switch (what % 5) {
		case 0:
			list = ioHistory.GetReadList(GuidOf(with));
			if (!list != CMyNewsReadHistory::IsZeroGUID(GuidOf(with))) std::abort();
			break;
		case 1:
			if (list) list->SetRead(with, (what & 0x10) == 0);
			break;
		case 2:
			if (list) list->mTotalCount = with;
			ioHistory.IsNewAddSN(GuidOf(with), what);
			break;
		case 3:
			ioHistory.PurgeToDisk();
			list = nullptr;
			break;
		default:
			if (list) {
				list->CheckRead(with);
				list->PurgeUnchecked();
			}
			break;
		}
		if (ioHistory.GetCategoryCount() > ioHistory.GetMaxCount()) std::abort();
		for (u32 k = 1; k < ioHistory.GetCategoryCount(); k++)
			if (std::memcmp(ioHistory.GetCategory(k - 1)->guid, ioHistory.GetCategory(k)->guid, kGUIDFlatSize) >= 0)
				std::abort();
		if (list)
			for (u32 k = 1; k < list->GetIDCount(); k++)
				if (list->GetIDs()[k - 1] >= list->GetIDs()[k]) std::abort();
	}
}

// A list the history wrote lies apart from the table's reserved blocks and the bitmap's, whatever the bitmap it was
// given said.
bool IsPlaceApart(const CMyNewsReadHistory &inHistory, const std::vector<u8> &inFile,
	const SMyNzHistCatGUIDItm &inEntry)
{
	const CMyNewsReadHistory::SFile &f = inHistory.mFile;
	u64 first = inEntry.fileOffset, at = (first - 1) * f.blockSize + kNZHeaderSize;
	if (!first) return true;
	if (at + 4 > inFile.size()) return false;
	u64 ids = ReadBE32(&inFile[at]), last = first + ((ids + 1) * 4 + f.blockSize - 1) / f.blockSize - 1;
	u64 tableLast = f.catOffset + ((u64)inHistory.GetMaxCount() * kNZCatRecordSize + f.blockSize - 1) / f.blockSize - 1;
	u64 bitmapLast = (u64)f.allocTabOffset + f.allocTableSize - 1;
	return (last < f.catOffset || first > tableLast) && (last < f.allocTabOffset || first > bitmapLast);
}

void Exercise(CFuzzInput &ioInput)
{
	u32 stepBytes = (ioInput.TakeByte() % 17) * 2, size = 0;
	const u8 *steps = ioInput.Take(stepBytes, size);
	std::vector<u8> stepList(steps, steps + size);
	const u8 *file = ioInput.TakeRest(size);
	FuzzPlatform::AddFolder("C:\\Corvane\\Data");
	if (size) FuzzPlatform::AddFile(kHistoryPath, file, size);
	std::vector<std::vector<u8>> loaded;	// the GUIDs of the lists loaded when the history was written
	try {
		CMyNewsReadHistory history(NewHistoryRef());
		RunSteps(history, stepList);
		for (u32 i = 0; i < history.GetCategoryCount(); i++)
			if (history.GetCategory(i)->lst)
				loaded.emplace_back(history.GetCategory(i)->guid, history.GetCategory(i)->guid + kGUIDFlatSize);
		history.PurgeToDisk();
	} catch (const SError &) {
		std::abort();	// in memory nothing fails: a damaged file is set aside, never an error
	}
	std::vector<u8> written, again;
	if (!FuzzPlatform::GetFile(kHistoryPath, written)) std::abort();
	u32 count;
	{
		CMyNewsReadHistory history(NewHistoryRef());
		count = history.GetCategoryCount();
		for (u32 i = 0; i < count; i++) {
			const SMyNzHistCatGUIDItm *entry = history.GetCategory(i);
			for (const std::vector<u8> &guid : loaded)
				if (std::memcmp(guid.data(), entry->guid, kGUIDFlatSize) == 0 && !IsPlaceApart(history, written, *entry))
					std::abort();
			SGUID guid;
			UGUID::Unflatten(guid, entry->guid);
			history.GetReadList(guid);	// every list loads
		}
	}
	// Opened and loaded without a change: still the same file, not a new one.
	if (!FuzzPlatform::GetFile(kHistoryPath, again) || again != written) std::abort();
	FuzzPlatform::RemoveAllFiles();
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
