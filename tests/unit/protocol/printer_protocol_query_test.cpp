/*
 * Checks how a printer's language is settled. A model outside HaveTwoProtocol is answered from the
 * catalogue lists without touching the printer; a model in it is asked over the link. Membership
 * of GDS then selects the text question for ppl, otherwise a three-byte query with a one-byte
 * answer is sent. FakeLists supplies the memberships and the TSPL fake the replies. Silence still
 * yields a language, whereas a failed write or read is reported as a failure.
 */
#include "link_fixture.h"
#include "protocol/printer_protocol_query.h"

#include <map>
#include <set>

namespace vorn {
namespace {

/// Catalogue lists as sets of member names.
class FakeLists : public PrinterProtocolLists {
public:
    // The transparent comparator lets find take a string_view without building a string for the
    // list name.
    std::map<std::string, std::set<std::string>, std::less<>> parameterSet, protocols;

    bool InParameterSetList(std::string_view key, std::string_view model) const override {
        return Has(parameterSet, key, model);
    }
    bool InProtocolList(std::string_view name, std::string_view model) const override {
        return Has(protocols, name, model);
    }

private:
    static bool Has(const std::map<std::string, std::set<std::string>, std::less<>>& lists,
                    std::string_view key, std::string_view model) {
        auto it = lists.find(key);
        // A list that was never filled counts as not holding the model. The end check has to come
        // first, as the iterator may not be dereferenced otherwise. The inner set has the default
        // comparator, hence the string made from the model.
        return it != lists.end() && it->second.count(std::string(model)) > 0;
    }
};

class PrinterProtocolQuery : public LinkFixture {
protected:
    FakeLists lists;
};

struct ListCase {
    const char* name;
    std::map<std::string, std::set<std::string>, std::less<>> protocols;
    int expected;
};

TEST_F(PrinterProtocolQuery, SingleLanguageModelsComeFromTheLists) {
    // The first list holding the model wins, in the order CPCL, TSPL, ESC, ZPL, and a model found
    // nowhere falls back to TSPL. The last case fills a list with another model, so that a list
    // merely being there is not taken for a match.
    const ListCase cases[] = {
        {"CPCL", {{"CPCL", {"M1"}}}, ProtocolCpcl},
        {"CPCL before TSPL", {{"TSPL", {"M1"}}, {"CPCL", {"M1"}}}, ProtocolCpcl},
        {"TSPL before ESC", {{"ESC", {"M1"}}, {"TSPL", {"M1"}}}, ProtocolTspl},
        {"ESC", {{"ESC", {"M1"}}, {"ZPL", {"M1"}}}, ProtocolEsc},
        {"ZPL", {{"ZPL", {"M1"}}}, ProtocolZpl},
        {"in no list", {{"ZPL", {"M2"}}}, ProtocolTspl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lists.protocols = c.protocols;
        const ProtocolAnswer answer = QueryPrinterProtocol(ctx, lists, "M1");
        EXPECT_EQ(answer.protocol, c.expected);
        EXPECT_FALSE(answer.asked);
        EXPECT_TRUE(answer.ok());
    }
    EXPECT_TRUE(sdks.tspl.calls.empty()) << "the printer is not asked";
}

struct ReplyCase {
    const char* name;
    std::vector<FakeRead> reads;
    int expected; ///< the language, or the failure code when `fails`
    bool fails = false;
};

// Even a failed exchange must say that the printer was asked. The failure branch expects the read
// error's key, so it fits failed reads only; failed questions are checked in their own test.
void ExpectAnswer(const ProtocolAnswer& answer, const ReplyCase& c) {
    EXPECT_TRUE(answer.asked);
    if (c.fails) {
        EXPECT_EQ(answer.failure, c.expected) << "a cut answer is no language";
        EXPECT_STREQ(answer.FailureKey(), "_Err_ReadData");
    } else {
        EXPECT_TRUE(answer.ok());
        EXPECT_EQ(answer.protocol, c.expected);
    }
}

TEST_F(PrinterProtocolQuery, KeyValueModelsAreAskedForPpl) {
    lists.parameterSet = {{"HaveTwoProtocol", {"M1"}}, {"GDS", {"M1"}}};
    // Letter case and a trailing zero do not matter. Both dpl and silence end up as ZPL. A single
    // byte that arrives together with a disconnect is discarded, and the SDK code is reported in
    // place of a language.
    const ReplyCase cases[] = {
        {"tsc", {FakeRead{{'t', 's', 'c'}, SdkOk}}, ProtocolTspl},
        {"TSC upper", {FakeRead{{'T', 's', 'C', 0}, SdkOk}}, ProtocolTspl},
        {"epl", {FakeRead{{'e', 'p', 'l'}, SdkOk}}, ProtocolEpl},
        {"zpl", {FakeRead{{'z', 'p', 'l'}, SdkOk}}, ProtocolZpl},
        {"dpl", {FakeRead{{'d', 'p', 'l'}, SdkOk}}, ProtocolZpl},
        {"no reply", {}, ProtocolZpl},
        {"reply cut by a reset", {FakeRead{{'t'}, SdkDisconnected}}, SdkDisconnected, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdks.tspl.written.clear();
        sdks.tspl.reads.assign(c.reads.begin(), c.reads.end());
        ExpectAnswer(QueryPrinterProtocol(ctx, lists, "M1"), c);
        EXPECT_EQ(std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()),
                  "\x1B\x1C& V1 getval \"ppl\"\r\n");
    }
}

TEST_F(PrinterProtocolQuery, OtherTwoLanguageModelsAnswerTheLanguageQuery) {
    lists.parameterSet = {{"HaveTwoProtocol", {"M1"}}};
    // The model is also in the CPCL list, yet the ESC byte below gives ESC: once a printer is
    // asked, its answer counts and not the list.
    lists.protocols = {{"CPCL", {"M1"}}};
    // The byte is the language: 3 gives CPCL, 0 gives ESC and 5 gives EPL. The two nines are
    // ignored because one byte is requested. Silence gives ESC, the same as a zero byte, but the 4
    // that comes with a read failure must not be taken as a language.
    const ReplyCase cases[] = {
        {"CPCL byte", {FakeRead{{3}, SdkOk}}, ProtocolCpcl},
        {"ESC byte", {FakeRead{{0}, SdkOk}}, ProtocolEsc},
        {"EPL byte", {FakeRead{{5, 9, 9}, SdkOk}}, ProtocolEpl},
        {"no byte", {}, ProtocolEsc},
        {"read failure", {FakeRead{{4}, SdkReadFailed}}, SdkReadFailed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdks.tspl.calls.clear();
        sdks.tspl.written.clear();
        sdks.tspl.reads.assign(c.reads.begin(), c.reads.end());
        // The fake clock adds up over the cases, so the wait is measured as a difference.
        const auto slept = clock.sleptMs();
        ExpectAnswer(QueryPrinterProtocol(ctx, lists, "M1"), c);
        EXPECT_EQ(sdks.tspl.written, (std::vector<std::uint8_t>{0x1B, 0x1B, 0x08}));
        EXPECT_EQ(clock.sleptMs() - slept, 100u);
        EXPECT_EQ(sdks.tspl.count("ReadData:1"), 1);
        sdks.tspl.reads.clear();
    }
}

TEST_F(PrinterProtocolQuery, AQuestionThatCannotBeWrittenIsAFailureNotEsc) {
    struct Case {
        const char* name;
        bool gds;
    };
    for (const Case c : {Case{"language query", false}, Case{"getval ppl", true}}) {
        SCOPED_TRACE(c.name);
        // Assigning the whole map also drops a GDS entry left by an earlier round.
        lists.parameterSet = {{"HaveTwoProtocol", {"M1"}}};
        if (c.gds)
            lists.parameterSet["GDS"] = {"M1"};
        sdks.tspl.calls.clear();
        sdks.tspl.writeResults = {SdkWriteFailed};
        const ProtocolAnswer answer = QueryPrinterProtocol(ctx, lists, "M1");
        EXPECT_FALSE(answer.ok());
        EXPECT_EQ(answer.failure, SdkWriteFailed);
        EXPECT_STREQ(answer.FailureKey(), "_Err_WriteData");
        // Without this rule the silence after an unsent question would pass for an answer, ESC in
        // one case and ZPL in the other.
        EXPECT_EQ(sdks.tspl.count("ReadData"), 0) << "nothing is read after a failed question";
    }
}

} // namespace
} // namespace vorn
