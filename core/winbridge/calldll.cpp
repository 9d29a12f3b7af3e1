#include "core/winbridge/calldll.h"

#include <cstring>
#include <memory>

#include "platform/win32/windows.h"

// One argument slot of the target's calling convention: a 32-bit word on i686, a 64-bit one
// on x86-64 (where each argument, a double included, takes one slot).
using Slot = std::uintptr_t;

#if defined(__i386__)
// Pushes `count` 32-bit words (first parameter first in memory), calls `fn` and puts the stack
// pointer back where it was: that balances the stack for callee-cleans and caller-cleans
// functions alike. Returns edx:eax; with `st0` given, also stores the x87 result there.
// Whatever the callee left on the x87 stack is popped, so that a call described with the wrong
// return type cannot fill the stack for every later floating-point sum (the caller's stack is
// empty at a call, so anything there came from the callee).
extern "C" std::uint64_t wb_call_thunk(const void* fn, const Slot* words, std::uint32_t count,
                                       double* st0);

asm(R"(
    .text
    .globl _wb_call_thunk
    .def _wb_call_thunk; .scl 2; .type 32; .endef
_wb_call_thunk:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl %esp, %ebx
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl 8(%ebp), %eax
    call *%eax
    movl %ebx, %esp
    movl %eax, %esi
    movl %edx, %edi
    movl 20(%ebp), %ecx
    movl $8, %edx
3:  fxam
    fnstsw %ax
    andw $0x4500, %ax
    cmpw $0x4100, %ax
    je 6f
    testl %ecx, %ecx
    jz 4f
    fstpl (%ecx)
    xorl %ecx, %ecx
    jmp 5f
4:  fstp %st(0)
5:  decl %edx
    jnz 3b
6:  movl %esi, %eax
    movl %edi, %edx
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
)");
#elif defined(__x86_64__)
// The Windows x64 convention: copies the `count` 64-bit slots to a 16-byte aligned stack area of
// at least four slots (the first four double as the callee's shadow space), loads the first four
// into rcx, rdx, r8 and r9 and the same bits into xmm0-xmm3 (a double travels in the xmm
// register of its position, and a variadic callee reads it from the integer one, so both are
// loaded for every slot), calls `fn` and puts the stack pointer back from rbp, so that a call
// described with too many or too few arguments cannot leave the stack moved. Returns rax; with
// `xmm0_out` given, also stores xmm0 (a returned double) there.
extern "C" std::uint64_t wb_call_thunk(const void* fn, const Slot* words, std::uint64_t count,
                                       double* xmm0_out);

asm(R"(
    .text
    .globl wb_call_thunk
    .def wb_call_thunk; .scl 2; .type 32; .endef
    .seh_proc wb_call_thunk
wb_call_thunk:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %rbx
    .seh_pushreg %rbx
    subq $8, %rsp
    .seh_stackalloc 8
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rsi
    movq %r8, %rcx
    movq %r9, %rbx
    movq %rcx, %rdx
    cmpq $4, %rdx
    jae 1f
    movq $4, %rdx
1:  addq $1, %rdx
    andq $-2, %rdx
    shlq $3, %rdx
    subq %rdx, %rsp
    movq %rsp, %rdi
    cld
    rep movsq
    movq (%rsp), %rcx
    movq 8(%rsp), %rdx
    movq 16(%rsp), %r8
    movq 24(%rsp), %r9
    movq %rcx, %xmm0
    movq %rdx, %xmm1
    movq %r8, %xmm2
    movq %r9, %xmm3
    callq *%rax
    testq %rbx, %rbx
    jz 2f
    movsd %xmm0, (%rbx)
2:  movq %rbp, %rsp
    addq $8, %rsp
    popq %rbx
    popq %rdi
    popq %rsi
    popq %rbp
    ret
    .seh_endproc
)");
#else
#error "the DLL call thunk is written for i686 and x86-64 only"
#endif

namespace wb {

constexpr bool kWideTarget = sizeof(void*) == 8;

namespace {

// Pointer: a handle passed and returned at the target's width (on i686 the same as Int32).
enum class Kind { Int16, Int32, Pointer, Logical, Text, LongRef, Double, Unsupported, None };

Kind kind_of(int code) {
  switch (TypeCode(code)) {
    case TypeCode::Byte: case TypeCode::Short: return Kind::Int16;
    case TypeCode::Word: case TypeCode::Int: return Kind::Int32;
    case TypeCode::Handle: return kWideTarget ? Kind::Pointer : Kind::Int32;
    case TypeCode::Bool: return Kind::Logical;
    case TypeCode::Str: case TypeCode::LpStr: return Kind::Text;
    case TypeCode::Long: case TypeCode::DWord: case TypeCode::Ptr: return Kind::LongRef;
    case TypeCode::Double: return Kind::Double;
    case TypeCode::PtrPtr: case TypeCode::Float: return Kind::Unsupported;
    default: return Kind::None;
  }
}

// The byte at a named offset of a descriptor, as a number.
int byte_at(const std::string& d, DescriptorByte at, std::size_t plus = 0) {
  return static_cast<unsigned char>(d[std::size_t(at) + plus]);
}

const char* const kUnsupported =
    "CallDLL: The request parameter(s) [ARRAY,FLOAT] are not supported yet!";

xb::Value text_at(std::uintptr_t address) {
  if (address == 0) return xb::Value("");
  return xb::Value(std::string(reinterpret_cast<const char*>(address)));
}

// A by-reference long of code 47 (a pointer) is as wide as an address; 45 and 46 are 32 bits.
bool pointer_wide(int code) { return kWideTarget && TypeCode(code) == TypeCode::Ptr; }

// The value a by-reference slot or a returned register holds, read as its code says.
xb::Value long_value(int code, std::uint64_t bits) {
  if (pointer_wide(code)) return handle_value(Handle(bits));
  if (TypeCode(code) == TypeCode::Long) return xb::Value(std::int32_t(std::uint32_t(bits)));
  return xb::Value(std::uint32_t(bits));
}

}  // namespace

xb::Value _GETPROCADDRESS(Handle hModule, const std::string& cName, bool lStdCall,
                          std::int32_t nReturnType, const std::vector<xb::Value>& aTypes) {
  std::vector<xb::Value> types = aTypes;
  if (!aTypes.empty() && aTypes.front().is_array()) types = *aTypes.front().array();
  FARPROC fn = GetProcAddress(reinterpret_cast<HMODULE>(std::uintptr_t(hModule)), cName.c_str());
  if (!fn) return xb::Value();
  const auto address = reinterpret_cast<std::uintptr_t>(fn);
  std::string d(sizeof address, '\0');
  std::memcpy(d.data() + std::size_t(DescriptorByte::Address), &address, sizeof address);
  d += char(lStdCall ? kCalleeCleans : 0);
  d += char(nReturnType);
  d += char(types.size());
  for (const auto& t : types) d += char(to_int32(t));
  d += std::string(kDescriptorTail, '\0');
  return xb::Value(d);
}

xb::Value call_descriptor(const xb::Value& cDescriptor, const std::vector<Param>& args) {
  const std::size_t head = std::size_t(DescriptorByte::ParamTypes);
  if (!cDescriptor.is_text() || cDescriptor.text().size() < head) {
    debug_note("CallDLL: Function not found");
    return xb::Value();
  }
  const std::string& d = cDescriptor.text();
  std::uintptr_t address;
  std::memcpy(&address, d.data() + std::size_t(DescriptorByte::Address), sizeof address);
  const int return_code = byte_at(d, DescriptorByte::ReturnType);
  const std::size_t count = std::size_t(byte_at(d, DescriptorByte::ParamCount));
  if (address == 0 || d.size() < head + count) {
    debug_note("CallDLL: Function not found");
    return xb::Value();
  }
  bool unsupported = kind_of(return_code) == Kind::Unsupported;
  for (std::size_t i = 0; i < count; ++i) {
    if (kind_of(byte_at(d, DescriptorByte::ParamTypes, i)) == Kind::Unsupported) unsupported = true;
  }
  if (unsupported) {
    // A call with a value of unknown layout could corrupt the callee's stack: it is not made.
    MessageBoxA(nullptr, kUnsupported, "Developers info", MB_OK);
    return xb::Value();
  }

  std::vector<Slot> words;
  std::vector<std::string> texts(count);            // private zero-terminated copies
  std::vector<std::uint64_t> slots(count + 1, 0);   // one by-reference slot per parameter
  const xb::Value none;
  for (std::size_t i = 0; i < count; ++i) {
    const Param* p = i < args.size() ? &args[i] : nullptr;
    const xb::Value& v = p ? p->value() : none;
    switch (kind_of(byte_at(d, DescriptorByte::ParamTypes, i))) {
      case Kind::Int16:
        // The callee reads every argument from a whole slot.
        words.push_back(Slot(std::uint16_t(to_int32(v))));
        break;
      case Kind::Int32:
        words.push_back(Slot(to_uint32(v)));
        break;
      case Kind::Pointer:
        words.push_back(to_handle(v));
        break;
      case Kind::Logical:
        words.push_back(v.is_logical() ? (v.logical() ? 1 : 0) : (to_int32(v) != 0 ? 1 : 0));
        break;
      case Kind::Text:
        if (v.is_text()) {
          texts[i] = v.text();
          words.push_back(reinterpret_cast<std::uintptr_t>(texts[i].c_str()));
        } else {
          words.push_back(to_handle(v));
        }
        break;
      case Kind::LongRef: {
        const int code = byte_at(d, DescriptorByte::ParamTypes, i);
        if (p && p->by_ref()) {
          // A callee writing a 32-bit long leaves the slot's upper half as it was.
          slots[i] = pointer_wide(code) ? std::uint64_t(to_handle(v)) : std::uint64_t(to_uint32(v));
          words.push_back(reinterpret_cast<std::uintptr_t>(&slots[i]));
        } else {
          words.push_back(pointer_wide(code) ? to_handle(v) : Slot(to_uint32(v)));
        }
        break;
      }
      case Kind::Double: {
        // Two 32-bit slots on i686, one 64-bit slot on x86-64.
        const double x = v.number_or(0);
        Slot halves[sizeof x / sizeof(Slot)];
        std::memcpy(halves, &x, sizeof x);
        for (const Slot h : halves) words.push_back(h);
        break;
      }
      case Kind::Unsupported:
      case Kind::None:
        words.push_back(0);
        break;
    }
  }

  double returned_double = 0;
  const bool wants_double = kind_of(return_code) == Kind::Double;
  const std::uint64_t result =
      wb_call_thunk(reinterpret_cast<const void*>(address), words.data(), words.size(),
                    wants_double ? &returned_double : nullptr);
  // The integer return register: eax (with edx above it) on i686, rax on x86-64.
  const auto word = std::uint32_t(result);
  const auto wide = kWideTarget ? std::uintptr_t(result) : std::uintptr_t(word);

  for (std::size_t i = 0; i < count && i < args.size(); ++i) {
    const int code = byte_at(d, DescriptorByte::ParamTypes, i);
    if (kind_of(code) != Kind::LongRef || !args[i].by_ref()) continue;
    *args[i].var() = long_value(code, slots[i]);
  }

  switch (kind_of(return_code)) {
    case Kind::Int16: return xb::Value(int(std::int16_t(word)));
    case Kind::Int32: return xb::Value(std::int32_t(word));
    case Kind::Pointer: return handle_value(wide);
    case Kind::Logical: return xb::Value(word != 0);
    case Kind::Text: return text_at(wide);
    case Kind::LongRef: return long_value(return_code, wide);
    case Kind::Double: return xb::Value(returned_double);
    case Kind::Unsupported:
    case Kind::None: break;
  }
  return xb::Value();
}

Handle LOADLIBRARY(const std::string& cFile) {
  if (cFile.empty()) return 0;
  const bool absolute = (cFile.size() > 2 && cFile[1] == ':' && (cFile[2] == '\\' || cFile[2] == '/')) ||
                        cFile.rfind("\\\\", 0) == 0;
  std::string path;
  if (absolute) {
    path = cFile;
  } else if (cFile.find_first_of("\\/:") == std::string::npos) {
    char system_dir[MAX_PATH];
    const UINT n = GetSystemDirectoryA(system_dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    path = std::string(system_dir, n) + "\\" + cFile;
  } else {
    return 0;  // a relative path would resolve against the current folder
  }
  // The library's own dependencies come only from its folder and the system folder: the
  // current folder and PATH could hold planted copies.
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  return Handle(reinterpret_cast<std::uintptr_t>(module));
}

bool FREELIBRARY(Handle hModule) {
  return hModule != 0 && FreeLibrary(reinterpret_cast<HMODULE>(std::uintptr_t(hModule))) != FALSE;
}

Handle GETMODULEHANDLE(const xb::Value& cName) {
  return Handle(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(opt_text(cName))));
}

}  // namespace wb
