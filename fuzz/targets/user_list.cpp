// The users of a list as the 300 reply, 301, 302 and the 117 and 118 of private chats change them, against a plain
// model: every record of a field list read from the input, then changes and departures by id, and searches.
#include "CMyUserList.h"
#include "CorvanePrefs.h"
#include "FuzzPlatform.h"
#include "UByteOrder.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UText.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct SModelUser {
	u16 id;
	s16 icon;
	u16 flags;
	std::string name;
};

std::string Lower(std::string inText)
{
	if (!inText.empty()) UText::MakeLowercase(&inText[0], (u32)inText.size());
	return inText;
}

// What a 300 field holds, read the plain way: 8 bytes of header, the name bounded by the field, 264 and 63.
bool ModelRecord(const u8 *inData, u32 inSize, SModelUser &outUser)
{
	if (inSize < kUserRecordHeaderSize) return false;
	u32 size = std::min<u32>(inSize, kUserRecordBufferSize);
	outUser.id = ReadBE16(inData);
	outUser.icon = (s16)ReadBE16(inData + 2);
	if (!outUser.icon) outUser.icon = (s16)kDefaultUserIconID;
	outUser.flags = ReadBE16(inData + 4);
	u32 n = std::min<u32>({(u32)ReadBE16(inData + 6), size - kUserRecordHeaderSize, (u32)kUserNameMax});
	outUser.name.assign((const char *)inData + kUserRecordHeaderSize, n);
	return true;
}

size_t ModelFind(const std::vector<SModelUser> &inModel, u16 inID)
{
	for (size_t i = 0; i < inModel.size(); i++)
		if (inModel[i].id == inID) return i + 1;
	return 0;
}

std::string Name(const u8 *inName)
{
	return std::string((const char *)inName + 1, inName[0]);
}

void Compare(const CMyUserList &inList, const std::vector<SModelUser> &inModel)
{
	if (inList.GetCount() != inModel.size()) std::abort();
	for (u32 i = 1; i <= inList.GetCount(); i++) {
		const SMyUserListItem *item = inList.GetItem(i);
		const SModelUser &m = inModel[i - 1];
		if (!item || item->id != m.id || item->iconID != m.icon || item->flags != m.flags || Name(item->name) != m.name)
			std::abort();
	}
	if (inList.GetItem(0) || inList.GetItem(inList.GetCount() + 1)) std::abort();
}

// A field list of the input's chunks, each under id 300 or, now and then, another id the reader must pass over.
void AddFields(CFuzzInput &ioInput, CMyUserList &ioList, std::vector<SModelUser> &ioModel)
{
	StFieldData list;
	u32 count = ioInput.TakeByte() % 8;
	for (u32 i = 0; i < count && !ioInput.IsEmpty(); i++) {
		u16 id = ioInput.TakeByte() < 32 ? 301 : 300;
		u32 size = 0;
		const u8 *bytes = ioInput.Take(ioInput.TakeWord() % 400, size);
		UFieldData::AddField(list, id, bytes, size);
		SModelUser u;
		if (id == 300 && ModelRecord(bytes, size, u)) ioModel.push_back(u);
	}
	u32 before = ioList.GetCount();
	u32 added = ioList.AddFromFields(list);
	if (ioList.GetCount() != before + added) std::abort();
}

void Change(CFuzzInput &ioInput, CMyUserList &ioList, std::vector<SModelUser> &ioModel, bool inRemove)
{
	u16 id = ioInput.TakeWord();
	if (!ioModel.empty() && (id & 0x8000)) id = ioModel[id % ioModel.size()].id;	// mostly one that is listed
	size_t at = ModelFind(ioModel, id);
	u8 previous[kUserNameMax + 1];
	std::memset(previous, 0xEE, sizeof(previous));
	if (inRemove) {
		if (ioList.Remove(id, previous) != at) std::abort();
		if (!at) return;
		if (Name(previous) != ioModel[at - 1].name) std::abort();
		ioModel.erase(ioModel.begin() + (at - 1));
		return;
	}
	s16 icon = (s16)ioInput.TakeWord();
	u16 flags = ioInput.TakeWord();
	u32 size = 0;
	const u8 *name = ioInput.Take(ioInput.TakeByte(), size);	// up to 255, as 301 reads it
	if (ioList.Update(id, icon, flags, name, size, previous) != at) std::abort();
	if (!at) return;
	// The whole previous name: a flags-only change must not look like a rename.
	if (Name(previous) != ioModel[at - 1].name) std::abort();
	ioModel[at - 1] = SModelUser{id, icon, flags, std::string((const char *)name, std::min<u32>(size, kUserNameMax))};
}

void Search(CFuzzInput &ioInput, const CMyUserList &inList, const std::vector<SModelUser> &inModel)
{
	u8 text[256];
	u32 size = 0;
	const u8 *bytes = ioInput.Take(ioInput.TakeByte() % 8, size);
	text[0] = (u8)size;
	std::memcpy(text + 1, bytes, size);
	u32 expected = 0;
	std::string pattern = Lower(Name(text));
	for (size_t i = 0; size && i < inModel.size() && !expected; i++)
		if (Lower(inModel[i].name).find(pattern) != std::string::npos) expected = (u32)i + 1;
	if (inList.Search(text) != expected) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	CMyUserList list;
	std::vector<SModelUser> model;
	while (!ioInput.IsEmpty()) {
		switch (ioInput.TakeByte() % 6) {
			case 0: AddFields(ioInput, list, model); break;
			case 1: Change(ioInput, list, model, false); break;
			case 2: Change(ioInput, list, model, true); break;
			case 3: Search(ioInput, list, model); break;
			case 4: {
				u16 id = ioInput.TakeWord();
				if (list.FindByID(id) != ModelFind(model, id)) std::abort();
				break;
			}
			case 5:
				if (ioInput.TakeByte() < 16) {
					list.Clear();
					model.clear();
				}
				break;
		}
		Compare(list, model);
	}
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
