/*
 * Tests UMessageSys, a queue of messages that each carry an id, a copy of their data, a priority,
 * a receiving procedure, a context and an object. Post adds a message. Each Execute runs the
 * waiting message with the highest priority, earliest posted first among equals, and returns false
 * when none is eligible. Replace updates a matching message where it stands or else posts a new
 * one, and Flush removes messages by receiver. A default procedure receives messages posted
 * without a receiver, and also the error messages made when a receiver raises.
 */
#include <gtest/gtest.h>
#include "UError.h"
#include "UMessageSys.h"
#include <string>
#include <vector>

namespace {

struct SLog {
	std::vector<std::string> entries;
};

// Records "<id>:<first data byte>" for each message it receives.
void LogProc(void *inContext, void *, u32 inMsg, const void *inData, u32 inDataSize)
{
	// Only the first data byte is shown, so longer data reads as its first character.
	std::string entry = std::to_string(inMsg);
	if (inDataSize) entry += std::string(":") + *(const char *)inData;
	static_cast<SLog *>(inContext)->entries.push_back(entry);
}

// A receiver that records nothing, used as a distinct procedure when matching.
void OtherProc(void *, void *, u32, const void *, u32) {}

struct UMessageSysTest : ::testing::Test {
	// Each test gets a fresh queue.
	TMessageSys q = UMessageSys::New();
	SLog log;

	void Post(u32 id, char tag, s16 priority, void *object = nullptr)
	{
		// The tag lives on the stack; this works because posting copies the data.
		UMessageSys::Post(q, id, &tag, 1, priority, LogProc, &log, object);
	}
	void RunAll(const u32 *filter = nullptr)
	{
		// Drains the queue, limited to the filter's ids when a filter is given.
		while (UMessageSys::Execute(q, filter)) {}
	}
	std::vector<std::string> Run(const u32 *filter = nullptr)
	{
		RunAll(filter);
		return log.entries;
	}
};

typedef std::vector<std::string> Names;

TEST_F(UMessageSysTest, HighestPriorityFirstThenPostingOrder)
{
	Post(5, 'A', 0);
	Post(5, 'B', 10);
	Post(5, 'C', 0);
	Post(5, 'D', 10);
	EXPECT_EQ((Names{"5:B", "5:D", "5:A", "5:C"}), Run());
	// Once the queue is empty, Execute returns false.
	EXPECT_FALSE(UMessageSys::Execute(q, nullptr));
}

TEST_F(UMessageSysTest, LowPriorityWaitsForEverythingElse)
{
	Post(2, 'T', -20);
	Post(5, 'A', 0);
	Post(5, 'B', 12);
	Post(5, 'C', -1);
	// Negative priorities run after zero, and the lowest runs last.
	EXPECT_EQ((Names{"5:B", "5:A", "5:C", "2:T"}), Run());
}

TEST_F(UMessageSysTest, FilterSkipsOtherIdsAndLeavesThemQueued)
{
	// The filter is a list of ids ended by 0, and message 2 is not in it.
	const u32 dragOnly[] = {4, 15, 16, 17, 19, 0};
	Post(2, 'T', 12);
	Post(16, 'M', 0);
	Post(4, 'D', 11);
	// Among the allowed messages priority still decides, so 4 (11) runs before 16 (0). Message 2
	// waits even though its 12 is the highest.
	EXPECT_EQ((Names{"4:D", "16:M"}), Run(dragOnly));
	EXPECT_EQ(1u, UMessageSys::GetCount(q));
	const u32 empty[] = {0};
	// A filter holding only the terminator lets every id through.
	EXPECT_EQ((Names{"4:D", "16:M", "2:T"}), Run(empty));
}

TEST_F(UMessageSysTest, ReplaceSameSizeKeepsPlaceAndNewData)
{
	Post(2, 'a', 0);
	Post(7, 'b', 0);
	char tag = 'z';
	UMessageSys::Replace(q, 2, &tag, 1, 0, LogProc, &log, nullptr);
	EXPECT_EQ(2u, UMessageSys::GetCount(q));
	// Same-size data is overwritten in place, and the message keeps its turn ahead of 7.
	EXPECT_EQ((Names{"2:z", "7:b"}), Run());
}

TEST_F(UMessageSysTest, ReplaceOtherSizeTakesThePlaceOfTheOld)
{
	Post(7, 'x', 0);
	Post(2, 'a', 0);
	Post(7, 'y', 0);
	const char data[] = "QR";
	UMessageSys::Replace(q, 2, data, 2, 0, LogProc, &log, nullptr);
	EXPECT_EQ(3u, UMessageSys::GetCount(q));
	// Data of a different size still takes the old message's turn, between the two 7s.
	EXPECT_EQ((Names{"7:x", "2:Q", "7:y"}), Run());
}

TEST_F(UMessageSysTest, ReplaceWithNewPriorityKeepsPostingPlace)
{
	Post(2, 't', -20);
	Post(5, 'a', 0);
	Post(5, 'b', 0);
	char tag = 'T';
	UMessageSys::Replace(q, 2, &tag, 1, 0, LogProc, &log, nullptr);	// now level with a and b, and posted first
	EXPECT_EQ((Names{"2:T", "5:a", "5:b"}), Run());
}

TEST_F(UMessageSysTest, ReplaceMatchesIdProcContextAndObject)
{
	int objA, objB;
	Post(2, 'a', -20, &objA);
	Post(2, 'b', -20, &objB);
	char tag = 'B';
	// Matching needs the same id, procedure, context and object, so only the objB message is
	// updated.
	UMessageSys::Replace(q, 2, &tag, 1, -20, LogProc, &log, &objB);
	EXPECT_EQ(2u, UMessageSys::GetCount(q));
	UMessageSys::Replace(q, 3, &tag, 1, -20, LogProc, &log, &objB);	// another id: a new message
	UMessageSys::Replace(q, 2, &tag, 1, -20, OtherProc, &log, &objB);	// another procedure: a new message
	EXPECT_EQ(4u, UMessageSys::GetCount(q));
	// The OtherProc message runs but logs nothing, leaving three entries for four messages.
	EXPECT_EQ((Names{"2:a", "2:B", "3:B"}), Run());
}

void *gSeenObject;
void ObjectProc(void *, void *inObject, u32, const void *, u32) { gSeenObject = inObject; }

TEST_F(UMessageSysTest, ReplaceWithNullObjectMatchesAnyAndClearsIt)
{
	int obj;
	UMessageSys::Post(q, 2, nullptr, 0, -20, ObjectProc, nullptr, &obj);
	// A null object in Replace matches any object and stores null in the matched message.
	UMessageSys::Replace(q, 2, nullptr, 0, -20, ObjectProc, nullptr, nullptr);
	EXPECT_EQ(1u, UMessageSys::GetCount(q));
	// Preset to non-null, so a null seen afterwards proves the procedure received null.
	gSeenObject = &obj;
	RunAll();
	EXPECT_EQ(nullptr, gSeenObject);
}

TEST_F(UMessageSysTest, ReplaceWithoutMatchPosts)
{
	Post(5, 'a', 0);
	char tag = 'n';
	UMessageSys::Replace(q, 2, &tag, 1, 0, LogProc, &log, nullptr);
	// The new message is appended at the same priority, so it runs after 5.
	EXPECT_EQ((Names{"5:a", "2:n"}), Run());
}

TEST_F(UMessageSysTest, FlushByObjectOrAll)
{
	int objA, objB;
	Post(1, 'a', 0, &objA);
	Post(2, 'b', 0, &objB);
	Post(3, 'c', 0, &objA);
	UMessageSys::Post(q, 4, nullptr, 0, 0, OtherProc, &log, &objA);
	// Flush removes messages with this procedure and context and, when an object is given, only
	// those with that object. Here that is messages 1 and 3, leaving 2 and 4.
	UMessageSys::Flush(q, LogProc, &log, &objA);
	EXPECT_EQ(2u, UMessageSys::GetCount(q));
	UMessageSys::Flush(q, OtherProc, &log, nullptr);
	EXPECT_EQ(1u, UMessageSys::GetCount(q));
	Post(5, 'd', 0, &objA);
	// With a null object, every message of that procedure and context goes, whatever its object.
	UMessageSys::Flush(q, LogProc, &log, nullptr);
	EXPECT_EQ(0u, UMessageSys::GetCount(q));
	EXPECT_TRUE(Run().empty());
}

struct SErrorCatch {
	TMessageSys q;
	int errors = 0;
	// Holds the last error payload the default procedure saw.
	SError last{0, 0};
};

void ThrowingProc(void *, void *, u32, const void *, u32)
{
	__Fail(4, 117);
}

void ErrorDefaultProc(void *inContext, void *, u32 inMsg, const void *inData, u32 inDataSize)
{
	// Error messages reach the default procedure as id 1, with a copy of the SError as data.
	SErrorCatch *c = static_cast<SErrorCatch *>(inContext);
	ASSERT_EQ(1u, inMsg);
	ASSERT_EQ(sizeof(SError), inDataSize);
	c->errors++;
	c->last = *static_cast<const SError *>(inData);
	__Fail(1, 1);	// a failing error report must not loop
}

TEST_F(UMessageSysTest, ThrowingReceiverBecomesErrorMessage)
{
	SErrorCatch c{q};
	UMessageSys::SetDefaultProc(q, ErrorDefaultProc, &c);
	UMessageSys::Post(q, 5, nullptr, 0, 0, ThrowingProc, nullptr, nullptr);
	Post(6, 'x', 0);
	// The throw is caught inside Execute, which still returns true. The error message takes the
	// thrown message's place, so two messages remain.
	EXPECT_TRUE(UMessageSys::Execute(q, nullptr));
	EXPECT_EQ(2u, UMessageSys::GetCount(q));
	RunAll();
	EXPECT_EQ(1, c.errors);	// the error ran before the other ordinary message: priority 10
	EXPECT_EQ((Names{"6:x"}), log.entries);
	EXPECT_EQ(4, c.last.type);
	EXPECT_EQ(117, c.last.id);
	// The default procedure's own raise left no further message behind.
	EXPECT_EQ(0u, UMessageSys::GetCount(q));
}

TEST_F(UMessageSysTest, DefaultProcAndDroppedMessages)
{
	// Posted with no procedure while no default procedure is set.
	UMessageSys::Post(q, 9, "d", 1, 0, nullptr, nullptr, nullptr);
	EXPECT_TRUE(UMessageSys::Execute(q, nullptr));	// no receiver at all: dropped
	EXPECT_TRUE(log.entries.empty());
	UMessageSys::SetDefaultProc(q, LogProc, &log);
	TMessageProc proc;
	void *context;
	UMessageSys::GetDefaultProc(q, proc, context);
	EXPECT_EQ((TMessageProc)LogProc, proc);
	EXPECT_EQ(&log, context);
	UMessageSys::Post(q, 9, "e", 1, 0, nullptr, nullptr, nullptr);
	// Messages without a procedure now go to the default procedure, along with its context.
	EXPECT_EQ((Names{"9:e"}), Run());
}

TEST_F(UMessageSysTest, DataIsCopiedAtPosting)
{
	char tag = 'p';
	UMessageSys::Post(q, 5, &tag, 1, 0, LogProc, &log, nullptr);
	// Changing the local after posting does not reach the queued copy.
	tag = 'q';
	EXPECT_EQ((Names{"5:p"}), Run());
}

struct SNested {
	TMessageSys q;
	SLog *log;
};

// Posts and runs messages from inside a receiver, as nested loops do.
void NestingProc(void *inContext, void *, u32, const void *, u32)
{
	SNested *n = static_cast<SNested *>(inContext);
	UMessageSys::Post(n->q, 8, "n", 1, 0, LogProc, n->log, nullptr);
	// This removes every LogProc message for the log, including the outer test's 6:o, so Execute
	// must cope with the queue changing during a call.
	UMessageSys::Flush(n->q, LogProc, n->log, nullptr);
	UMessageSys::Post(n->q, 9, "m", 1, 0, LogProc, n->log, nullptr);
	while (UMessageSys::Execute(n->q, nullptr)) {}
}

TEST_F(UMessageSysTest, ReceiverMayUseTheQueue)
{
	SNested n{q, &log};
	UMessageSys::Post(q, 7, nullptr, 0, 0, NestingProc, &n, nullptr);
	Post(6, 'o', 0);
	RunAll();
	EXPECT_EQ((Names{"9:m"}), log.entries);	// 6:o was flushed with 8:n
}

TEST(UMessageSys, NullQueueRaises)
{
	// Each queue call on null raises (1, 2). Reaching ADD_FAILURE means the call returned instead.
	const struct { const char *name; void (*call)(); } cases[] = {
		{"Post", [] { UMessageSys::Post(nullptr, 1, nullptr, 0, 0, nullptr, nullptr, nullptr); }},
		{"Replace", [] { UMessageSys::Replace(nullptr, 1, nullptr, 0, 0, nullptr, nullptr, nullptr); }},
		{"Flush", [] { UMessageSys::Flush(nullptr, nullptr, nullptr, nullptr); }},
		{"Execute", [] { UMessageSys::Execute(nullptr, nullptr); }},
		{"SetDefaultProc", [] { UMessageSys::SetDefaultProc(nullptr, nullptr, nullptr); }},
	};
	for (const auto &c : cases) {
		try {
			c.call();
			ADD_FAILURE() << c.name;
		} catch (const SError &err) {
			EXPECT_EQ(1, err.type) << c.name;
			EXPECT_EQ(2, err.id) << c.name;
		}
	}
}

}
