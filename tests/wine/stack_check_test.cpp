// 32-bit Windows: every export called through a pointer of the header's
// own type, with the stack pointer compared before and after the call.
// A __stdcall callee removes its arguments itself; an export defined
// without the convention, or with an argument of another size than the
// header declares, leaves the caller's stack off by that many bytes,
// which a 32-bit program (C, Delphi, Visual Basic) only notices when it
// crashes somewhere else. The call goes through a small assembly routine
// that keeps the stack pointer in a register the callee must preserve, so a
// mismatch is measured and reported rather than crashing the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "vp_fixture.h"

// int32_t MorvaneMeasuredCall(const void* function, const uint32_t* words,
//                             int32_t count, int32_t* result)
// Pushes count 32-bit words (the first one last, as C does), calls the
// function, stores its return value in *result and returns the bytes the
// call left on the stack: 0 when the callee removed exactly what was
// pushed (__stdcall), 4 x count when it removed nothing (__cdecl), a
// negative number when it removed more than it was given.
extern "C" int32_t MorvaneMeasuredCall(const void* function, const uint32_t* words, int32_t count, int32_t* result);
asm(R"(
    .text
    .globl _MorvaneMeasuredCall
_MorvaneMeasuredCall:
    pushl %ebp
    movl  %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl  %esp, %esi
    movl  12(%ebp), %edx
    movl  16(%ebp), %ecx
1:  testl %ecx, %ecx
    jz    2f
    decl  %ecx
    pushl (%edx,%ecx,4)
    jmp   1b
2:  call  *8(%ebp)
    movl  %esp, %edi
    movl  20(%ebp), %ebx
    movl  %eax, (%ebx)
    movl  %esi, %eax
    subl  %edi, %eax
    movl  %esi, %esp
    popl  %ebx
    popl  %edi
    popl  %esi
    popl  %ebp
    ret
)");

namespace morvane::test {
namespace {

static_assert(sizeof(void*) == 4, "the stack check is for 32-bit Windows");

// One argument as the 32-bit word it occupies on the stack.
template <typename T>
uint32_t Word(T value) {
    static_assert(sizeof(T) <= 4, "every argument of the header fits a 32-bit word");
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(value));
    } else {
        return static_cast<uint32_t>(value);
    }
}

struct Measured {
    int32_t leftOnStack;
    int32_t result;
};

// The pointer's type is the header's declaration: only a __stdcall
// function converts to it, and its parameters give the words pushed.
template <typename R, typename... A>
Measured CallStdcall(R(MORVANE_CALL* function)(A...), std::type_identity_t<A>... arguments) {
    const std::vector<uint32_t> words{Word(arguments)...};
    Measured measured{};
    measured.leftOnStack = MorvaneMeasuredCall(reinterpret_cast<const void*>(function), words.data(),
                                               static_cast<int32_t>(words.size()), &measured.result);
    return measured;
}

// The printf-style exports are __cdecl: the caller removes the format and
// the values, so the callee must leave all of them.
template <typename... A>
Measured CallCdecl(int32_t(MORVANE_CDECL* function)(const char*, ...), const char* format, A... arguments) {
    const std::vector<uint32_t> words{Word(format), Word(arguments)...};
    Measured measured{};
    measured.leftOnStack = MorvaneMeasuredCall(reinterpret_cast<const void*>(function), words.data(),
                                               static_cast<int32_t>(words.size()), &measured.result);
    return measured;
}

struct Export {
    const char* name;
    Measured (*call)();
};

// Every __stdcall export, called with zero (or null) for each argument and
// no printer open: each answers with a result code at once.
template <typename R, typename... A>
Measured CallWithZeros(R(MORVANE_CALL* function)(A...)) {
    return CallStdcall(function, A{}...);
}

const std::vector<Export>& StdcallExports() {
#define MORVANE_STDCALL_EXPORT(name) {#name, [] { return CallWithZeros(&name); }},
    static const std::vector<Export> exports{
#include "stack_check_exports.h"
    };
#undef MORVANE_STDCALL_EXPORT
    return exports;
}

TEST(StackCheck, EveryStdcallExportRemovesExactlyItsArguments) {
    ASSERT_GT(StdcallExports().size(), 100u);
    for (const auto& e : StdcallExports()) {
        const Measured measured = e.call();
        EXPECT_EQ(measured.leftOnStack, 0) << e.name << " left the stack off by " << measured.leftOnStack
                                           << " bytes (result " << measured.result << ")";
    }
}

TEST(StackCheck, TheRoutineSeesACalleeThatRemovesNothing) {
    // strlen is __cdecl: called as if it were __stdcall, its argument stays.
    const char* text = "four";
    const uint32_t word = Word(text);
    int32_t result = 0;
    EXPECT_EQ(MorvaneMeasuredCall(reinterpret_cast<const void*>(&std::strlen), &word, 1, &result), 4);
    EXPECT_EQ(result, 4);
}

struct Progress {
    int calls = 0;
    int32_t lastSent = -1;
    int32_t lastTotal = -1;
};

void MORVANE_CALL CountProgress(int32_t sent, int32_t total, void* context) {
    auto* progress = static_cast<Progress*>(context);
    ++progress->calls;
    progress->lastSent = sent;
    progress->lastTotal = total;
}

class StackCheckWithPrinter : public VirtualPrinterTest {
protected:
    void TearDown() override {
        quil_SetProgressHandler(nullptr, nullptr);
        VirtualPrinterTest::TearDown();
    }
};

TEST_F(StackCheckWithPrinter, PrintingCallsTheProgressHandlerInTheHeadersConvention) {
    StartPrinter("HX-41", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    Progress progress;
    const Measured set = CallStdcall(&quil_SetProgressHandler, &CountProgress, static_cast<void*>(&progress));
    EXPECT_EQ(set.leftOnStack, 0);
    EXPECT_EQ(set.result, MORVANE_OK);

    std::string text;
    for (int i = 0; i < 100; ++i) text += "A line long enough to be reported in parts\n";
    // The library calls the handler while the call is in progress: a
    // handler called in the other convention would unbalance the stack
    // inside the library and show here or crash.
    const Measured printed = CallStdcall(&quil_PrintText, text.c_str());
    EXPECT_EQ(printed.leftOnStack, 0);
    EXPECT_EQ(printed.result, MORVANE_OK);
    EXPECT_GT(progress.calls, 0);
    EXPECT_EQ(progress.lastSent, progress.lastTotal);
    EXPECT_GT(progress.lastTotal, static_cast<int32_t>(text.size()) / 2);
}

TEST_F(StackCheckWithPrinter, PrintfStyleExportsLeaveTheirArgumentsToTheCaller) {
    StartPrinter("HX-41", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    const Measured newer = CallCdecl(&quil_PrintTextf, "Total %d.%02d %s\n", 12, 50, "EUR");
    EXPECT_EQ(newer.leftOnStack, 16);
    EXPECT_EQ(newer.result, MORVANE_OK);
    const Measured older = CallCdecl(&PrnTextf, "%s %d\n", "Items", 3);
    EXPECT_EQ(older.leftOnStack, 12);
    EXPECT_EQ(older.result, 0);
}

}  // namespace
}  // namespace morvane::test
