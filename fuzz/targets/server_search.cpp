// The Servers window's search: the text split into terms and rows filtered, against a plain model written from
// the rule (blank-separated terms, a leading '-' negating one, at most 25, an empty term found nowhere).
#include "CMySearchTerms.h"
#include "FuzzPlatform.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct STerm {
	std::string text;
	bool negated;
};

// Lower-cases A to Z only; every other byte, including those above 127, stays as it is.
std::string Lower(std::string inText)
{
	for (char &c : inText) c = (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
	return inText;
}

bool ModelPasses(const std::string &inSearch, const std::string &inName, const std::string &inDesc)
{
	// Only the first 255 bytes of the search count.
	std::string text = Lower(inSearch.substr(0, 255));
	// An empty search or a lone '-' passes every row.
	if (text.empty() || text == "-") return true;
	std::vector<STerm> terms;
	size_t pos = 0;
	// Terms split at spaces only, runs of spaces are skipped, and after 25 terms the rest is
	// ignored; "ab  -cd" gives "ab" and a negated "cd".
	while (pos < text.size() && terms.size() < 25) {
		STerm t{"", text[pos] == '-'};
		if (t.negated) pos++;
		size_t end = text.find(' ', pos);
		if (end == std::string::npos) end = text.size();
		t.text = text.substr(pos, end - pos);
		pos = text.find_first_not_of(' ', end);
		if (pos == std::string::npos) pos = text.size();
		terms.push_back(t);
	}
	for (const STerm &t : terms) {
		bool found = !t.text.empty() && (inName.find(t.text) != std::string::npos ||
			inDesc.find(t.text) != std::string::npos);
		// A row fails when found equals negated: a plain term must be found, a negated one must
		// not, so an empty plain term fails every row and an empty negated one passes.
		if (found == t.negated) return false;
	}
	return true;
}

void Exercise(CFuzzInput &ioInput)
{
	u32 size = 0;
	// Up to 299 bytes, past the 255 the model reads, so the cut is reached.
	const u8 *search = ioInput.Take(ioInput.TakeWord() % 300, size);
	std::string searchText((const char *)search, size);
	CMySearchTerms terms;
	terms.Set(searchText.data(), (u32)searchText.size());
	// Set must keep within kMaxSearchTerms and place every term inside kMaxServerSearchText.
	if (terms.GetCount() > kMaxSearchTerms) std::abort();
	for (u32 i = 0; i < terms.GetCount(); i++)
		if (terms.GetTerm(i).offset + terms.GetTerm(i).size > kMaxServerSearchText) std::abort();
	// The rest of the input is rows, each a length byte and name, then a length byte and
	// description.
	while (!ioInput.IsEmpty()) {
		u32 nameSize = 0, descSize = 0;
		const u8 *name = ioInput.Take(ioInput.TakeByte(), nameSize);
		const u8 *desc = ioInput.Take(ioInput.TakeByte(), descSize);
		// Rows carry lower-cased copies, as the tracker makes them.
		std::string n = Lower(std::string((const char *)name, nameSize));
		std::string d = Lower(std::string((const char *)desc, descSize));
		std::vector<u8> nb(n.begin(), n.end()), db(d.begin(), d.end());
		bool passes = terms.Passes(nb.data(), (u32)nb.size(), db.data(), (u32)db.size());
		if (passes != ModelPasses(searchText, n, d)) std::abort();
	}
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
