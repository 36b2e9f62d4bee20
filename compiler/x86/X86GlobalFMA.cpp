//===- X86GlobalFMA.cpp - Global FMA on X86 machine code ------------------===//

#include "X86GlobalFMA.h"
#include "X86GlobalFMAImpl.h"

#include "FMAExpr.h"
#include "FMAOpcodesInfo.h"
#include "GlobalFMA.h"
#include "X86FMABasicBlock.h"
#include "X86FMAPatterns.h"
#include "X86NameBridge.h"
#include "codegen/ZemyxCodeGenOptions.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/CodeGen/MachineConstantPool.h"
#include "llvm/CodeGen/MachineFunction.h"
#include "llvm/CodeGen/MachineFunctionPass.h"
#include "llvm/CodeGen/MachineInstrBuilder.h"
#include "llvm/CodeGen/MachineLoopInfo.h"
#include "llvm/CodeGen/MachineRegisterInfo.h"
#include "llvm/CodeGen/TargetInstrInfo.h"
#include "llvm/CodeGen/TargetLowering.h"
#include "llvm/CodeGen/TargetRegisterInfo.h"
#include "llvm/CodeGen/TargetSchedule.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Debug.h"
#include "llvm/Target/TargetMachine.h"

#include <cmath>
#include <functional>
#include <optional>

using namespace llvm;

// Rewrites floating-point multiply-add trees in SSA machine code into cheaper combinations of FMA,
// multiply and add, then splits FMAs on latency-bound loop recurrences. runImpl starts with
// prepare, which fills the target tables, feature bits and latencies that the other methods read,
// so nothing else may run before it. parseBasicBlock supplies the block whose terms
// generateOutputIR uses when it replaces a tree by the instructions of its chosen DAG.
// crackCyclicFMAs comes last and walks accumulator cycles from loop-header phis, turning an FMA
// into a product outside the cycle and an add on it. Both pass classes at the end wrap the same
// implementation object.
#define DEBUG_TYPE "global-fma"

// A bit field: the low byte replaces the latencies, while 256, 512 and 1024 set the DAG selection
// flags in prepare. A value of 258 therefore forces latencies 3, 3 and 5 and also accepts any DAG.
static cl::opt<unsigned> FMAControl("x86-global-fma-control", cl::init(0), cl::Hidden,
                                    cl::desc("FMA heuristics control."));
static cl::opt<bool> CrackCyclicFMAs("x86-crack-cyclic-fmas", cl::init(true), cl::Hidden,
                                     cl::desc("Enable cyclic latency optimization in global-fma"));
// Skips the profitability tests only. The block limit, the innermost-loop condition and the
// fast-math flags needed on each floating-point FMA still apply.
static cl::opt<bool>
    CrackAllCyclicFMAs("x86-crack-all-cyclic-fmas", cl::init(false), cl::Hidden,
                       cl::desc("Force cyclic latency optimization in global-fma"));
static cl::opt<unsigned> CrackMaxBlocks(
    "x86-crack-cyclic-fmas-max-blocks", cl::init(2), cl::Hidden,
    cl::desc("Inhibit cyclic latency optimization in loops with more blocks than the given value"));
static cl::opt<int> DebugLevel("global-fma-debug-level", cl::init(-1), cl::Hidden,
                               cl::desc("Control the amount of debug output."));
// Read only by shouldSkipFMA4Precision, which answers false for every instruction while this is
// off.
static cl::opt<bool>
    DisableSelectively("disable-x86-global-fma-selectively", cl::init(false), cl::Hidden,
                       cl::desc("Disable X86 Global FMA selectively"));


// Returns false when the low byte is zero, so a control value of 256 leaves the latencies to the
// scheduling model. Bit 4 is tested first and wins over bit 2: 6 gives 4/4/4 for add, mul and fma,
// 2 gives 3/3/5, and 1 gives 3/5/5.
bool X86GlobalFMAImpl::overrideSchedModelWithFMAControl() {
  const unsigned Low = FMAControl & 0xFF;
  if (Low == 0)
    return false;
  if (Low & 4) {
    AddLatency = MulLatency = FMALatency = 4;
  } else {
    AddLatency = 3;
    MulLatency = (Low & 2) ? 3 : 5;
    FMALatency = 5;
  }
  return true;
}

bool X86GlobalFMAImpl::runImpl(MachineFunction &Fn, MachineLoopInfo *LoopInfo) {
  if (!prepare(Fn, LoopInfo))
    return false;
  if (DebugLevel > 0)
    dbgs() << "Global FMA on " << Fn.getName() << ": latencies add " << AddLatency << ", mul "
           << MulLatency << ", fma " << FMALatency
           << (SchedModel.hasInstrSchedModel() ? "" : ", no scheduling model")
           << (AcceptAnyDag ? ", any DAG" : "") << "\n";
  bool Changed = performOptimizations(Fn);
  // Cracking weighs add against FMA latency from the scheduling model itself, so the fallback
  // latencies chosen in prepare are not enough for it. It follows performOptimizations and so sees
  // the FMAs which that step left or created.
  if (ZemyxCodeGenOptions::forMachine(&Fn.getTarget()).advancedOptimization(Fn.getFunction()) &&
      CrackCyclicFMAs && SchedModel.hasInstrSchedModel() && MLI)
    Changed |= crackCyclicFMAs(Fn);
  return Changed;
}

// Each false return comes before any instruction is touched, so the caller can report the function
// as unchanged. The members set here point into this function and its subtarget and must be set
// again for another function.
bool X86GlobalFMAImpl::prepare(MachineFunction &Fn, MachineLoopInfo *LoopInfo) {
  const ZemyxCodeGenOptions Options = ZemyxCodeGenOptions::forMachine(&Fn.getTarget());
  if (!Options.GlobalFMA)
    return false;
  MF = &Fn;
  Subtarget = &Fn.getSubtarget();
  TII = Subtarget->getInstrInfo();
  MRI = &Fn.getRegInfo();
  MLI = LoopInfo;
  // Strict floating point forbids regrouping, since that changes rounding and exception behaviour;
  // the new instructions are even flagged as raising no exceptions.
  if (!X86NameBridge::hasFeature(*Subtarget, "fma") ||
      Fn.getFunction().hasFnAttribute(Attribute::StrictFP))
    return false;
  // SSA form is what the parser and code generation rely on.
  if (!MRI->isSSA())
    return false;
  HasAVX512 = X86NameBridge::hasFeature(*Subtarget, "avx512f");
  HasVLX = X86NameBridge::hasFeature(*Subtarget, "avx512vl");
  const X86NameBridge &Bridge = X86NameBridge::get(Fn.getTarget());
  // The patterns are built without target input and can outlive one function. Opcodes and Names
  // depend on the target machine or subtarget and are rebuilt on each call.
  if (!Patterns)
    Patterns = std::make_unique<X86FMAPatterns>();
  Opcodes = std::make_unique<FMAOpcodesInfo>(Bridge);
  Names = std::make_unique<X86GlobalFMANames>(Bridge, *Subtarget->getRegisterInfo());
  SchedModel.init(Subtarget);
  // The control option takes precedence over the model. With neither, add 3, mul 5 and fma 5 stand
  // in, so the tree optimisation still has costs to compare.
  if (!overrideSchedModelWithFMAControl()) {
    if (SchedModel.hasInstrSchedModel()) {
      const FMASchedInfo<FMADomain::FloatingPoint> Info(SchedModel, Bridge);
      AddLatency = Info.AddLatency;
      MulLatency = Info.MulLatency;
      FMALatency = Info.FMALatency;
    } else {
      AddLatency = 3;
      MulLatency = 5;
      FMALatency = 5;
    }
  }
  AcceptAnyDag = FMAControl & 256;
  LatencyFirst = FMAControl & 512;
  OpsFirst = FMAControl & 1024;
  return true;
}

// Returns null when the parse reports fewer than two, as a single candidate leaves nothing to
// combine.
std::unique_ptr<FMABasicBlock> X86GlobalFMAImpl::parseBasicBlock(MachineBasicBlock &MBB) {
  auto Block = std::make_unique<X86FMABasicBlock>(MBB, *Opcodes);
  if (Block->parseBasicBlock(MRI) < 2)
    return nullptr;
  if (DebugLevel > 0)
    Block->print(dbgs());
  // A non-owning pointer into the block returned here. generateOutputIR creates its zero and one
  // terms through it, so the caller must keep the returned object alive until code generation for
  // the block is done.
  CurrentBlock = Block.get();
  return Block;
}

// Matches a narrow shape: a 213 instruction whose result has one non-debug use, a scalar double
// store whose address base register dies there. A second use, another store opcode or a base that
// lives on makes it answer false.
bool X86GlobalFMAImpl::shouldSkipFMA4Precision(MachineInstr *MI, unsigned Shape) const {
  if (!DisableSelectively || Shape != 213 || !MI)
    return false;
  unsigned NumDefs = 0;
  for (const MachineOperand &MO : MI->operands())
    if (MO.isReg() && MO.isDef())
      ++NumDefs;
  if (NumDefs > 1)
    return false;
  const unsigned Store = Names->opcode(HasAVX512 ? "VMOVSDZmr" : "VMOVSDmr");
  for (const MachineOperand &Def : MI->defs()) {
    if (!Def.isReg() || !Def.getReg().isVirtual() || !MRI->hasOneNonDBGUse(Def.getReg()))
      return false;
    const MachineInstr &User = *MRI->use_instr_nodbg_begin(Def.getReg());
    if (User.getOpcode() != Store)
      return false;
    // Operand 0 of an x86 store is the base of its address, because a store has no result and the
    // five address operands come first.
    const MachineOperand &Base = User.getOperand(0);
    if (!Base.isReg() || !Base.isUse() || !Base.isKill())
      return false;
  }
  return true;
}

// Returns 0 when the operand can be used as it stands, otherwise a new register holding a copy. A
// copy is made only when the opcode demands a strict subclass of the operand's class, for example
// when an FR64X value feeds a VEX opcode that takes FR64. Copying leaves the class of the original
// register alone, so its other users keep the full range.
unsigned X86GlobalFMAImpl::getRegister(MachineBasicBlock &MBB, MachineInstr *InsertBefore,
                                       const DebugLoc &DL, const MCInstrDesc &Desc,
                                       const TargetRegisterInfo *, const MachineOperand &MO,
                                       unsigned Index) {
  if (!MO.isReg() || !MO.getReg().isVirtual())
    return 0;
  const TargetRegisterClass *Current = MRI->getRegClassOrNull(MO.getReg());
  if (!Current || Index >= Desc.getNumOperands())
    return 0;
  const TargetRegisterClass *Required = TII->getRegClass(Desc, Index);
  if (!Required || Required == Current || !Current->hasSubClass(Required))
    return 0;
  const Register Copy = MRI->createVirtualRegister(Required);
  BuildMI(MBB, InsertBefore, DL, TII->get(TargetOpcode::COPY), Copy).addReg(MO.getReg());
  return Copy;
}

// Returns an instruction that is not yet in any block, while copies for its operands are already
// inserted before InsertBefore. The caller must insert the result at that same point or later, or
// it would read the copies before they are defined.
MachineInstr *X86GlobalFMAImpl::genInstruction(unsigned Opcode, unsigned DestReg,
                                               const SmallVectorImpl<MachineOperand> &Ops,
                                               const DebugLoc &DL, MachineBasicBlock &MBB,
                                               MachineInstr *InsertBefore) {
  const MCInstrDesc &Desc = TII->get(Opcode);
  MachineInstrBuilder Builder = BuildMI(*MBB.getParent(), DL, Desc, DestReg);
  const TargetRegisterInfo *TRI = Subtarget->getRegisterInfo();
  for (unsigned I = 0; I < Ops.size(); ++I) {
    // Ops holds sources only, so descriptor indices are shifted by the definitions: with one
    // result, Ops[0] is checked against operand 1.
    const unsigned Index = Desc.getNumDefs() + I;
    if (unsigned Replacement = getRegister(MBB, InsertBefore, DL, Desc, TRI, Ops[I], Index))
      Builder.addReg(Replacement);
    else
      Builder.add(Ops[I]);
  }
  return Builder;
}

// Yields the memory operands for a load split out of another instruction. Pure stores are dropped
// and pure loads are shared as they are.
SmallVector<MachineMemOperand *, 2>
X86GlobalFMAImpl::extractLoadMMOs(ArrayRef<MachineMemOperand *> MMOs, MachineFunction &Fn) const {
  SmallVector<MachineMemOperand *, 2> Loads;
  for (MachineMemOperand *MMO : MMOs) {
    if (!MMO->isLoad())
      continue;
    if (!MMO->isStore()) {
      Loads.push_back(MMO);
      continue;
    }
    // A read-write operand is cloned without its store flag instead of being edited, since the
    // original instruction still refers to it. Leaving the flag on would make the new load look
    // like a write to later passes.
    Loads.push_back(Fn.getMachineMemOperand(
        MMO->getPointerInfo(), MMO->getFlags() & ~MachineMemOperand::MOStore, MMO->getSize(),
        MMO->getBaseAlign(), MMO->getAAInfo(), MMO->getRanges(), MMO->getSyncScopeID(),
        MMO->getSuccessOrdering(), MMO->getFailureOrdering()));
  }
  return Loads;
}

// Picks a load by spill size and returns 0 for a size it does not know, which loadRegFromAddr
// passes on as null. The alignment argument matters only from 16 bytes up.
unsigned X86GlobalFMAImpl::loadOpcodeFor(const TargetRegisterClass *RC, unsigned Bytes,
                                         bool Aligned) const {
  const TargetRegisterInfo *TRI = Subtarget->getRegisterInfo();
  // Register classes whose names end in X include registers 16 to 31, which only EVEX encodings
  // can reach. For 16 and 32 bytes those encodings also need VLX: VR128X with VLX gives
  // VMOVAPSZ128rm when aligned, and without VLX the VEX form VMOVAPSrm.
  const bool XClass = StringRef(TRI->getRegClassName(RC)).ends_with("X");
  switch (Bytes) {
  case 2:
    return Names->opcode("VMOVSHZrm_alt");
  case 4:
    return Names->opcode(HasAVX512 && XClass ? "VMOVSSZrm_alt" : "VMOVSSrm_alt");
  case 8:
    return Names->opcode(HasAVX512 && XClass ? "VMOVSDZrm_alt" : "VMOVSDrm_alt");
  case 16:
    if (HasVLX && XClass)
      return Names->opcode(Aligned ? "VMOVAPSZ128rm" : "VMOVUPSZ128rm");
    return Names->opcode(Aligned ? "VMOVAPSrm" : "VMOVUPSrm");
  case 32:
    if (HasVLX && XClass)
      return Names->opcode(Aligned ? "VMOVAPSZ256rm" : "VMOVUPSZ256rm");
    return Names->opcode(Aligned ? "VMOVAPSYrm" : "VMOVUPSYrm");
  case 64:
    return Names->opcode(Aligned ? "VMOVAPSZrm" : "VMOVUPSZrm");
  default:
    return 0;
  }
}

// Builds the load without inserting it; placing it is the caller's job.
MachineInstr *X86GlobalFMAImpl::loadRegFromAddr(MachineFunction &Fn, Register DestReg,
                                                ArrayRef<MachineOperand> AddrOps,
                                                const TargetRegisterClass *RC,
                                                ArrayRef<MachineMemOperand *> MMOs) {
  const TargetRegisterInfo *TRI = Subtarget->getRegisterInfo();
  const unsigned Bytes = TRI->getSpillSize(*RC);
  // With no memory operand the alignment is unknown, so the unaligned form is chosen. An aligned
  // vector move faults on a misaligned address.
  const bool Aligned = !MMOs.empty() && MMOs.front()->getAlign() >= TRI->getSpillAlign(*RC);
  const unsigned Opcode = loadOpcodeFor(RC, Bytes, Aligned);
  if (!Opcode)
    return nullptr;
  MRI->constrainRegClass(DestReg, TII->getRegClass(TII->get(Opcode), 0));
  MachineInstrBuilder Builder = BuildMI(Fn, DebugLoc(), TII->get(Opcode), DestReg);
  for (const MachineOperand &Op : AddrOps) {
    // The instruction that supplied the address can still read the same registers after this load,
    // so a kill flag copied from it would end their lives too early.
    MachineOperand Copy = Op;
    if (Copy.isReg())
      Copy.setIsKill(false);
    Builder.add(Copy);
  }
  Builder.setMemRefs(MMOs);
  return Builder;
}

// Builds 1.0 without touching memory: the bit pattern goes into a general register, moves to a
// vector register and is broadcast for vector types. The result is the register of the last
// instruction emitted.
unsigned X86GlobalFMAImpl::createConstOneFromImm(MVT VT, MachineInstr *InsertBefore) {
  MachineBasicBlock &MBB = *InsertBefore->getParent();
  const DebugLoc &DL = InsertBefore->getDebugLoc();
  const MVT Elt = VT.getScalarType();
  const unsigned VectorBits = VT.getFixedSizeInBits();
  // A null class means the one the opcode's descriptor gives for its result, so each intermediate
  // register fits its defining instruction without constraining.
  auto Emit = [&](StringRef Name, const TargetRegisterClass *RC, auto &&AddOperands) -> Register {
    const unsigned Opcode = Names->opcode(Name);
    const MCInstrDesc &Desc = TII->get(Opcode);
    const Register Reg = MRI->createVirtualRegister(RC ? RC : TII->getRegClass(Desc, 0));
    MachineInstrBuilder Builder = BuildMI(MBB, InsertBefore, DL, Desc, Reg);
    AddOperands(Builder);
    return Reg;
  };
  // Each intermediate value has exactly one reader, the next step of the chain, so it can be
  // killed there.
  auto From = [](Register Source) {
    return [Source](MachineInstrBuilder &B) { B.addReg(Source, RegState::Kill); };
  };
  Register General;
  // The immediates are the IEEE encodings of 1.0: a biased exponent above a zero mantissa. For f32
  // that is 127 << 23 = 0x3F800000, and for f16 it is 15 << 10 = 0x3C00.
  if (Elt == MVT::f64)
    General = Emit("MOV64ri", nullptr,
                   [](MachineInstrBuilder &B) { B.addImm(0x3FF0000000000000LL); });
  else
    General = Emit("MOV32ri", nullptr, [Elt](MachineInstrBuilder &B) {
      B.addImm(Elt == MVT::f32 ? 0x3F800000 : 0x3C00);
    });
  if (!VT.isVector()) {
    if (Elt == MVT::f16)
      return Emit("VMOVW2SHrr", nullptr, From(General));
    if (Elt == MVT::f32)
      return Emit(HasAVX512 ? "VMOVDI2SSZrr" : "VMOVDI2SSrr", nullptr, From(General));
    return Emit(HasAVX512 ? "VMOV64toSDZrr" : "VMOV64toSDrr", nullptr, From(General));
  }
  // Broadcasting straight from a general register is an AVX-512 feature, so the value goes through
  // the low element of an XMM register first. Doubles use VMOVDDUP at 128 bits because
  // VBROADCASTSD has no XMM destination.
  if (!HasAVX512) {
    const Register Low =
        Emit(Elt == MVT::f64 ? "VMOV64toPQIrr" : "VMOVDI2PDIrr", nullptr, From(General));
    if (Elt == MVT::f64)
      return Emit(VectorBits == 128 ? "VMOVDDUPrr" : "VBROADCASTSDYrr", nullptr, From(Low));
    return Emit(VectorBits == 128 ? "VBROADCASTSSrr" : "VBROADCASTSSYrr", nullptr, From(Low));
  }
  const char *Base = Elt == MVT::f64   ? "VPBROADCASTQr"
                     : Elt == MVT::f32 ? "VPBROADCASTDr"
                                       : "VPBROADCASTWr";
  std::string Name = Base;
  // Without VLX only the 512-bit broadcast exists. A v4f32 then uses VPBROADCASTDrZrr and takes
  // the XMM part of the wide register with a subregister copy.
  if (VectorBits == 512 || !HasVLX) {
    Name += "Zrr";
    const Register Wide = Emit(Name, nullptr, From(General));
    if (VectorBits == 512)
      return Wide;
    const TargetLowering *TLI = Subtarget->getTargetLowering();
    const Register Part = MRI->createVirtualRegister(TLI->getRegClassFor(VT));
    BuildMI(MBB, InsertBefore, DL, TII->get(TargetOpcode::COPY), Part)
        .addReg(Wide, RegState::Kill, VectorBits == 128 ? Names->SubXMM : Names->SubYMM);
    return Part;
  }
  Name += VectorBits == 128 ? "Z128rr" : "Z256rr";
  return Emit(Name, nullptr, From(General));
}

// Loads 1.0, or a splat of it, from the constant pool and returns the register. On 64-bit targets,
// code models other than small and large take the immediate route instead.
unsigned X86GlobalFMAImpl::createConstOne(MVT VT, MachineInstr *InsertBefore) {
  const TargetMachine &TM = MF->getTarget();
  const bool Is64 = TM.getTargetTriple().isArch64Bit();
  const CodeModel::Model Model = TM.getCodeModel();
  if (Is64 && Model != CodeModel::Small && Model != CodeModel::Large)
    return createConstOneFromImm(VT, InsertBefore);

  LLVMContext &Context = MF->getFunction().getContext();
  const MVT Elt = VT.getScalarType();
  Type *EltType = Elt == MVT::f64   ? Type::getDoubleTy(Context)
                  : Elt == MVT::f32 ? Type::getFloatTy(Context)
                                    : Type::getHalfTy(Context);
  Constant *One = ConstantFP::get(EltType, 1.0);
  if (VT.isVector())
    One = ConstantVector::getSplat(ElementCount::getFixed(VT.getVectorNumElements()), One);
  // The byte size is also the alignment of the pool entry: v8f32 gives 256 / 8 = 32. This is what
  // permits the aligned vector moves chosen below.
  const unsigned Bytes = VT.getFixedSizeInBits() / 8;
  const Align Alignment(Bytes);
  const unsigned Index = MF->getConstantPool()->getConstantPoolIndex(One, Alignment);

  // Half-precision vectors use the single-precision moves of the same width, since a full-register
  // load only transfers bits. Without VLX the 128-bit and 256-bit types fall back to VEX opcodes.
  const char *Name = nullptr;
  switch (VT.SimpleTy) {
  case MVT::v4f32:
  case MVT::v8f16:
    Name = HasVLX ? "VMOVAPSZ128rm" : "VMOVAPSrm";
    break;
  case MVT::v8f32:
  case MVT::v16f16:
    Name = HasVLX ? "VMOVAPSZ256rm" : "VMOVAPSYrm";
    break;
  case MVT::v16f32:
  case MVT::v32f16:
    Name = "VMOVAPSZrm";
    break;
  case MVT::v2f64:
    Name = HasVLX ? "VMOVAPDZ128rm" : "VMOVAPDrm";
    break;
  case MVT::v4f64:
    Name = HasVLX ? "VMOVAPDZ256rm" : "VMOVAPDYrm";
    break;
  case MVT::v8f64:
    Name = "VMOVAPDZrm";
    break;
  case MVT::f16:
    Name = "VMOVSHZrm_alt";
    break;
  case MVT::f32:
    Name = HasAVX512 ? "VMOVSSZrm_alt" : "VMOVSSrm_alt";
    break;
  default:
    Name = HasAVX512 ? "VMOVSDZrm_alt" : "VMOVSDrm_alt";
    break;
  }
  MachineBasicBlock &MBB = *InsertBefore->getParent();
  const DebugLoc &DL = InsertBefore->getDebugLoc();
  const TargetLowering *TLI = Subtarget->getTargetLowering();
  const Register Reg = MRI->createVirtualRegister(TLI->getRegClassFor(VT));
  const MCInstrDesc &Desc = TII->get(Names->opcode(Name));
  MRI->constrainRegClass(Reg, TII->getRegClass(Desc, 0));
  // The invariant flag tells later passes that no store can change this memory, so the load may be
  // moved or merged freely.
  MachineMemOperand *MMO = MF->getMachineMemOperand(
      MachinePointerInfo::getConstantPool(*MF),
      MachineMemOperand::MOLoad | MachineMemOperand::MOInvariant, LocationSize::precise(Bytes),
      Alignment);
  // In the large model the pool may be out of reach of a 32-bit displacement, so its full address
  // is put in a register first. The operands after it are the usual x86 five: base, scale, index,
  // displacement and segment.
  if (Is64 && Model == CodeModel::Large) {
    const Register Address = MRI->createVirtualRegister(TII->getRegClass(
        TII->get(Names->opcode("MOV64ri")), 0));
    BuildMI(MBB, InsertBefore, DL, TII->get(Names->opcode("MOV64ri")), Address)
        .addConstantPoolIndex(Index);
    BuildMI(MBB, InsertBefore, DL, Desc, Reg)
        .addReg(Address, RegState::Kill)
        .addImm(1)
        .addReg(0)
        .addImm(0)
        .addReg(0)
        .addMemOperand(MMO);
    return Reg;
  }
  // x86-64 code can sit anywhere in the address space (JIT memory among
  // it): the pool entry is reached relative to the instruction.
  BuildMI(MBB, InsertBefore, DL, Desc, Reg)
      .addReg(Is64 ? Names->RIP : 0)
      .addImm(1)
      .addReg(0)
      .addConstantPoolIndex(Index)
      .addReg(0)
      .addMemOperand(MMO);
  return Reg;
}

// T->Reg acts as a cache: the first request emits the defining instruction and later ones reuse
// its register. Zero terms come from a zeroing opcode, memory terms from a separate load, and what
// remains is the constant one. The operand is never marked as a kill, because the same term may be
// read again.
MachineOperand X86GlobalFMAImpl::generateMachineOperandForFMATerm(FMATerm *T,
                                                                  MachineInstr *InsertBefore) {
  if (!T->Reg) {
    if (T->isZero()) {
      const unsigned Opcode =
          Opcodes->getOpcodeOfKind(HasAVX512, HasVLX, FMAOpcodesInfo::ZERO, T->VT, false);
      // The register class comes from the result of InsertBefore, which must therefore define a
      // virtual register in operand 0, as a tree root does.
      const Register Reg = MRI->createVirtualRegister(
          MRI->getRegClass(InsertBefore->getOperand(0).getReg()));
      MRI->constrainRegClass(Reg, TII->getRegClass(TII->get(Opcode), 0));
      BuildMI(*InsertBefore->getParent(), InsertBefore, InsertBefore->getDebugLoc(),
              TII->get(Opcode), Reg);
      T->Reg = Reg;
    } else if (T->Kind == FMANode::MemoryTermKind) {
      MachineInstr *LoadMI = static_cast<FMAMemoryTerm *>(T)->LoadMI;
      const TargetRegisterClass *RC = MRI->getRegClass(LoadMI->getOperand(0).getReg());
      const Register Reg = MRI->createVirtualRegister(RC);
      const unsigned NumExplicit = LoadMI->getNumExplicitOperands();
      SmallVector<MachineOperand, 5> Address;
      // The address is the last five explicit operands. A three-source FMA with a memory operand
      // has eight, one result, two registers and the address, so operands 3 to 7 are copied.
      for (unsigned I = NumExplicit - 5; I < NumExplicit; ++I)
        Address.push_back(LoadMI->getOperand(I));
      MachineInstr *Load = loadRegFromAddr(*MF, Reg, Address, RC,
                                           extractLoadMMOs(LoadMI->memoperands(), *MF));
      // The load goes where the value was originally read, not at the tree root. A store between
      // the two places could otherwise change what is loaded.
      LoadMI->getParent()->insert(LoadMI, Load);
      T->Reg = Reg;
    } else {
      T->Reg = createConstOne(T->VT, InsertBefore);
    }
  }
  return MachineOperand::CreateReg(T->Reg, false);
}

// Clears the kill flags of Reg throughout the block and sets one on its last reading operand in
// block order. Use it only for a register that is not read outside this block, since a value that
// lives on must not be killed. With no reader nothing is marked.
void X86GlobalFMAImpl::putKillOnLastReader(Register Reg, MachineBasicBlock &MBB) {
  MachineOperand *Last = nullptr;
  for (MachineInstr &MI : MBB)
    for (MachineOperand &MO : MI.operands())
      if (MO.isReg() && MO.isUse() && !MO.isDebug() && MO.getReg() == Reg) {
        MO.setIsKill(false);
        Last = &MO;
      }
  if (Last)
    Last->setIsKill(true);
}

void X86GlobalFMAImpl::eraseConsumedInstructions(FMAExpr &E) {
  // A consumed definition can still have a reader: a user of it whose
  // grown tree found no DAG keeps its old instruction. Such a definition
  // stays; readers go first, so walk until nothing more can go.
  SmallVector<MachineInstr *, 8> Pending;
  // Debug instructions are left out because they define no value whose uses could be counted.
  for (MachineInstr *MI : E.ConsumedMIs)
    if (!MI->isDebugInstr())
      Pending.push_back(MI);
  bool Progress = true;
  while (Progress) {
    Progress = false;
    // If a multiply is listed before the add that reads it, the first pass skips the multiply and
    // erases the add, and the second pass erases the multiply. Erased entries become null so that
    // they are not visited again.
    for (MachineInstr *&MI : Pending) {
      if (!MI)
        continue;
      const Register Def = MI->getOperand(0).getReg();
      if (!MRI->use_nodbg_empty(Def))
        continue;
      // The debug users are collected first because making them undef removes them from the very
      // use list being walked.
      SmallVector<MachineInstr *, 2> DebugUsers;
      for (MachineInstr &User : MRI->reg_instructions(Def))
        if (User.isDebugInstr())
          DebugUsers.push_back(&User);
      // A location list loses its meaning with one location gone.
      for (MachineInstr *User : DebugUsers)
        User->setDebugValueUndef();
      MI->eraseFromParent();
      MI = nullptr;
      Progress = true;
    }
  }
}

// Emits the DAG in front of the tree's root instruction and then removes the root and the
// instructions it made redundant. The final value ends up in the root's original register, so its
// users need no change.
void X86GlobalFMAImpl::generateOutputIR(FMAExpr &E, const FMADag &Dag) {
  MachineInstr *MI = E.MI;
  MachineBasicBlock &MBB = *MI->getParent();
  const DebugLoc DL = MI->getDebugLoc();
  const Register Result = MI->getOperand(0).getReg();
  const TargetRegisterClass *RC = MRI->getRegClass(Result);
  X86FMABasicBlock &Block = *CurrentBlock;
  auto KindOpcode = [&](FMAOpcodesInfo::FMAOpcodeKind Kind) {
    return Opcodes->getOpcodeOfKind(HasAVX512, HasVLX, Kind, E.VT, false);
  };

  Register NodeRegs[FMADagCommon::MaxNumNodes];
  // A node's operands may be nodes with higher numbers, so going from the last node down to the
  // root at 0 defines each one before it is read. The counter is signed so that it can drop below
  // zero to end the loop.
  for (int K = static_cast<int>(Dag.getNumNodes()) - 1; K >= 0; --K) {
    const unsigned Node = static_cast<unsigned>(K);
    SmallVector<MachineOperand, 3> Ops;
    SmallVector<FMATerm *, 3> OpTerms;
    auto AddTerm = [&](FMATerm *T) {
      Ops.push_back(generateMachineOperandForFMATerm(T, MI));
      OpTerms.push_back(T);
    };
    for (unsigned Opnd = 0; Opnd < 3; ++Opnd) {
      bool IsLeaf = false;
      // X is a node number when IsLeaf is false. Otherwise it is an index into UsedTerms or one of
      // the two special values for the constants one and zero.
      const unsigned X = Dag.getOperand(Node, Opnd, &IsLeaf);
      if (!IsLeaf) {
        Ops.push_back(MachineOperand::CreateReg(NodeRegs[X], false));
        OpTerms.push_back(nullptr);
      } else if (X == FMADagCommon::TermONE) {
        if (Opnd == 2)
          AddTerm(Block.createOneTerm(E.VT));
        // A B of one makes an add node: no operand.
      } else if (X == FMADagCommon::TermZERO) {
        // A C of zero makes a multiply node: no operand.
      } else {
        AddTerm(E.UsedTerms[X]);
      }
    }
    // A node computes A*B + C, with P negating the product and Q the addend. The branches below
    // turn these signs into an opcode, an operand order or a final negation.
    const bool P = Dag.isProductNegated(Node), Q = Dag.isAddendNegated(Node);
    bool NegateAfter = false;
    unsigned Opcode;
    if (Dag.isAdd(Node)) {
      // With equal signs the node is A + C, or -(A + C), which needs a separate negation. With
      // only the addend negated it is A - C; with only the product negated the operands are
      // swapped to give C - A.
      if (P == Q) {
        Opcode = KindOpcode(FMAOpcodesInfo::ADD);
        NegateAfter = P;
      } else {
        Opcode = KindOpcode(FMAOpcodesInfo::SUB);
        if (P) {
          std::swap(Ops[0], Ops[1]);
          std::swap(OpTerms[0], OpTerms[1]);
        }
      }
    } else if (Dag.isMul(Node)) {
      // There is no negated multiply opcode, so -(A*B) is formed as a negated multiply-add with a
      // zero addend.
      if (P) {
        Opcode = KindOpcode(FMAOpcodesInfo::FNMADD213);
        AddTerm(Block.createZeroTerm(E.VT));
      } else {
        Opcode = KindOpcode(FMAOpcodesInfo::MUL);
      }
    } else {
      Opcode = KindOpcode(P ? (Q ? FMAOpcodesInfo::FNMSUB213 : FMAOpcodesInfo::FNMADD213)
                            : (Q ? FMAOpcodesInfo::FMSUB213 : FMAOpcodesInfo::FMADD213));
    }
    const TargetRegisterClass *DefRC = TII->getRegClass(TII->get(Opcode), 0);
    Register Dest = Result;
    // The root defines the tree's register unless the opcode cannot write
    // its class (an EVEX class under a VEX opcode): then a copy does.
    bool CopyToResult = false;
    // The test order matters: constrainRegClass narrows Result as a side effect, so it is reached
    // only when this instruction would write Result directly. Inner nodes and a root that is
    // negated afterwards get a register of their own.
    if (Node != 0 || NegateAfter || !MRI->constrainRegClass(Result, DefRC)) {
      CopyToResult = Node == 0 && !NegateAfter;
      Dest = MRI->createVirtualRegister(RC);
      MRI->constrainRegClass(Dest, DefRC);
    }
    MachineInstr *New = genInstruction(Opcode, Dest, Ops, DL, MBB, MI);
    New->setFlag(MachineInstr::NoFPExcept);
    // Terms are shared, so each records the newest instruction that reads it. Node results have a
    // null entry in OpTerms and are skipped.
    for (FMATerm *T : OpTerms)
      if (T)
        T->LastUseMI = New;
    NodeRegs[Node] = Dest;
    MBB.insert(MI, New);
    if (CopyToResult)
      BuildMI(MBB, MI, DL, TII->get(TargetOpcode::COPY), Result).addReg(Dest);
    // The sum is negated by subtracting it from zero, and that subtraction, not the add, defines
    // the root's result.
    if (NegateAfter) {
      FMATerm *Zero = Block.createZeroTerm(E.VT);
      SmallVector<MachineOperand, 2> SubOps;
      SubOps.push_back(generateMachineOperandForFMATerm(Zero, MI));
      SubOps.push_back(MachineOperand::CreateReg(Dest, false));
      const unsigned SubOpcode = KindOpcode(FMAOpcodesInfo::SUB);
      const bool Fits = MRI->constrainRegClass(Result, TII->getRegClass(TII->get(SubOpcode), 0));
      Register SubDest = Result;
      if (!Fits) {
        SubDest = MRI->createVirtualRegister(RC);
        MRI->constrainRegClass(SubDest, TII->getRegClass(TII->get(SubOpcode), 0));
      }
      MachineInstr *Sub = genInstruction(SubOpcode, SubDest, SubOps, DL, MBB, MI);
      Sub->setFlag(MachineInstr::NoFPExcept);
      Zero->LastUseMI = Sub;
      MBB.insert(MI, Sub);
      if (!Fits)
        BuildMI(MBB, MI, DL, TII->get(TargetOpcode::COPY), Result).addReg(SubDest);
    }
  }
  // Node results are read only by the new instructions.
  for (unsigned Node = 1; Node < Dag.getNumNodes(); ++Node)
    putKillOnLastReader(NodeRegs[Node], MBB);
  // A root that was negated or copied leaves its value in a temporary that only the new code
  // reads, so it gets its kill flag too. Result itself may have readers elsewhere and is left
  // alone.
  if (Dag.getNumNodes() && NodeRegs[0] != Result)
    putKillOnLastReader(NodeRegs[0], MBB);

  // The old root goes first because its reads would keep the consumed definitions alive, and
  // because Result must again have a single definition. The consumed instructions had to last
  // until now, as memory terms take their address from them. The list is then cleared since it
  // holds pointers to erased instructions.
  MI->eraseFromParent();
  eraseConsumedInstructions(E);
  E.ConsumedMIs.clear();
}

// Describes one instruction on an accumulator cycle, reached through Use. Totals continue from
// Prev, so the last link of a chain carries the sums for the whole chain. With add 3 and fma 5,
// two crackable FMAs give PathLatency 10, CrackedPathLatency 6 and NumCrackable 2.
FMAChainNode::FMAChainNode(MachineOperand &Use, const FMAChainNode *Prev, unsigned AddLat,
                           unsigned FMALat, FMADomain Domain, const FMAOpcodesInfo &Opcodes)
    : MI(Use.getParent()) {
  FMAOpcodesInfo::FMAOpcodeKind K;
  MVT Type;
  bool Mem = false;
  if (!Use.isReg() || !Opcodes.recognizeInstr(*MI, Type, K, Mem))
    return;
  // The range test relies on the dot-product kinds being adjacent in the enum. Instructions of the
  // other domain are rejected, so a chain never mixes floating-point and integer links.
  const bool DotProduct = K >= FMAOpcodesInfo::VPADDD && K <= FMAOpcodesInfo::VPDPWSSD;
  if (DotProduct != (Domain == FMADomain::IntegerDotProduct))
    return;
  Kind = K;
  VT = Type;
  IsMem = Mem;
  if (Prev) {
    PathLatency = Prev->PathLatency;
    CrackedPathLatency = Prev->CrackedPathLatency;
    NumNodes = Prev->NumNodes;
    NumCrackable = Prev->NumCrackable;
  }
  const bool Fused = FMAOpcodesInfo::isFMAKind(K) || K == FMAOpcodesInfo::VPDPWSSD;
  const unsigned Lat = Fused ? FMALat : AddLat;
  PathLatency += Lat;
  ++NumNodes;
  // After cracking, only the add stays on the cycle, so only its latency counts. Floating-point
  // code needs the no-signed-zeros and reassociation flags for this, whereas wrapping integer
  // addition gives the same result either way.
  if (DotProduct || (MI->getFlag(MachineInstr::FmNsz) && MI->getFlag(MachineInstr::FmReassoc))) {
    CrackedPathLatency += AddLat;
    NumCrackable += Fused ? 1 : 0;
  } else {
    CrackedPathLatency += Lat;
  }
  // AddendOperand is the operand through which the accumulator enters. Zero means that the value
  // arrives as a factor, which is no plain accumulation, and the walk then skips this use. In a
  // 231 form the addend is operand 1, in a 132 form operand 2.
  const unsigned OpNo = MI->getOperandNo(&Use);
  if (K == FMAOpcodesInfo::ADD || K == FMAOpcodesInfo::SUB || K == FMAOpcodesInfo::VPADDD)
    AddendOperand = OpNo;
  else if (K == FMAOpcodesInfo::VPDPWSSD)
    AddendOperand = OpNo == 1 ? 1 : 0;
  else if (FMAOpcodesInfo::isFMAKind(K)) {
    // A 213 memory form takes its addend from memory: operand 3 is the
    // address base there.
    const unsigned Form = FMAOpcodesInfo::getForm(K);
    if (Form == 213)
      AddendOperand = OpNo == 3 && !Mem ? 3 : 0;
    else if (Form == 132)
      AddendOperand = OpNo == 2 ? 2 : 0;
    else
      AddendOperand = OpNo == 1 ? 1 : 0;
  }
}

// Each innermost loop is handled once, at its header, since the phis that carry accumulators
// between iterations are there. The first block in a loop's list is its header.
bool X86GlobalFMAImpl::crackCyclicFMAs(MachineFunction &Fn) {
  bool Changed = false;
  for (MachineBasicBlock &MBB : Fn) {
    MachineLoop *Loop = MLI->getLoopFor(&MBB);
    if (!Loop || !Loop->isInnermost() || Loop->getBlocks().front() != &MBB ||
        Loop->getNumBlocks() > CrackMaxBlocks)
      continue;
    Changed |= crackCyclicFMAs<FMADomain::FloatingPoint>(MBB, *Loop);
    Changed |= crackCyclicFMAs<FMADomain::IntegerDotProduct>(MBB, *Loop);
  }
  return Changed;
}

// Finds the accumulator cycles of one domain and cracks FMAs on those that limit the loop. The
// limit is the longest cycle latency, weighed against the issue slots that the additional
// instructions take.
template <FMADomain Domain>
bool X86GlobalFMAImpl::crackCyclicFMAs(MachineBasicBlock &Header, MachineLoop &Loop) {
  const FMASchedInfo<Domain> Info(SchedModel, Names->Bridge);
  // If an add is as slow as an FMA, moving the product off the cycle cannot shorten it.
  if (!CrackAllCyclicFMAs && Info.AddLatency >= Info.FMALatency)
    return false;
  static const StringRef Classes[] = {"FR32X", "FR32",   "FR64X", "FR64",  "VR64",
                                      "VR128X", "VR128", "VR256X", "VR256", "VR512"};
  const TargetRegisterInfo *TRI = Subtarget->getRegisterInfo();
  SmallVector<SmallVector<FMAChainNode, 8>, 8> Chains;
  unsigned MaxLatency = 0, MaxCrackedLatency = 0;
  for (MachineInstr &Phi : Header.phis()) {
    const Register Result = Phi.getOperand(0).getReg();
    const TargetRegisterClass *RC = MRI->getRegClassOrNull(Result);
    if (!RC || !llvm::is_contained(Classes, StringRef(TRI->getRegClassName(RC))))
      continue;
    SmallVector<FMAChainNode, 8> Chain;
    // Depth-first over the uses; the walk is bounded, as fan-out could make
    // it exponential.
    unsigned Budget = 1000;
    // Follows a value through its uses until it returns to the phi, which closes the cycle and
    // leaves Chain holding the path. Links are pushed before descending and popped when a branch
    // fails. Only the first cycle found for each phi is kept.
    std::function<bool(Register)> Walk = [&](Register Reg) -> bool {
      for (MachineOperand &Use : MRI->use_nodbg_operands(Reg)) {
        // The budget is per phi and counts uses over all depths. Once it reaches zero it stays
        // there, so the outer levels of the recursion give up as well.
        if (Budget == 0 || --Budget == 0)
          return false;
        MachineInstr *User = Use.getParent();
        if (User == &Phi)
          return true;
        FMAChainNode Link(Use, Chain.empty() ? nullptr : &Chain.back(), Info.AddLatency,
                          Info.FMALatency, Domain, *Opcodes);
        if (Link.AddendOperand == 0 || !Loop.contains(User->getParent()))
          continue;
        const MachineOperand &Def = User->getOperand(0);
        if (!Def.isReg() || !Def.isDef() || !Def.getReg().isVirtual())
          continue;
        Chain.push_back(Link);
        if (Walk(Def.getReg()))
          return true;
        Chain.pop_back();
      }
      return false;
    };
    // An empty chain means that the phi feeds itself directly, so there is no instruction to
    // crack.
    if (!Walk(Result) || Chain.empty())
      continue;
    MaxLatency = std::max(MaxLatency, Chain.back().PathLatency);
    MaxCrackedLatency = std::max(MaxCrackedLatency, Chain.back().CrackedPathLatency);
    Chains.push_back(std::move(Chain));
  }
  if (Chains.empty())
    return false;
  unsigned Total = 0, Crackable = 0;
  for (const auto &Chain : Chains) {
    Total += Chain.back().NumNodes;
    // Chains already no longer than the longest cracked one would not limit the loop, so their
    // FMAs are not counted as extra instructions.
    if (Chain.back().PathLatency > MaxCrackedLatency)
      Crackable += Chain.back().NumCrackable;
  }
  const unsigned Units = std::max(1u, Info.NumUnits);
  // The loop cannot run faster than its units allow or than its longest cracked cycle, and each
  // cracked FMA adds one instruction. With add 3, fma 5, two units and one chain of two crackable
  // FMAs, this is max((2 + 2 + 1) / 2, 6) = 6 against a latency of 10, so cracking pays. Ten such
  // chains of one FMA each give max(21 / 2, 3) = 10, above their latency of 5, and are left alone.
  const unsigned Bound = std::max((Total + Crackable + 1) / Units, MaxCrackedLatency);
  if (MaxLatency <= Bound) {
    if (!CrackAllCyclicFMAs)
      return false;
  } else if (!CrackAllCyclicFMAs && !((Crackable + 1) / Units < MaxLatency - Bound)) {
    return false;
  }
  bool Changed = false;
  // Chains at or below the bound do not hold the loop back, so their FMAs stay fused.
  for (auto &Chain : Chains)
    if (CrackAllCyclicFMAs || Chain.back().PathLatency > Bound)
      for (FMAChainNode &Link : Chain)
        Changed |= crackFMAInstr(Link);
  return Changed;
}

// Splits a fused instruction into a product T and an add or subtract that combines T with the
// accumulator. Links that are already plain adds return false. On success Link.MI points to an
// erased instruction and must not be used again.
bool X86GlobalFMAImpl::crackFMAInstr(FMAChainNode &Link) {
  using Info = FMAOpcodesInfo;
  MachineInstr &M = *Link.MI;
  const Info::FMAOpcodeKind K = Link.Kind;
  const bool Fused = Info::isFMAKind(K) || K == Info::VPDPWSSD;
  if (!Fused)
    return false;
  if (K != Info::VPDPWSSD &&
      !(M.getFlag(MachineInstr::FmNsz) && M.getFlag(MachineInstr::FmReassoc)))
    return false;
  // The signs decide the second step: a*b + acc becomes acc + T, -(a*b) + acc becomes acc - T, and
  // a*b - acc becomes T - acc. Only the last needs the product as the first operand, because
  // subtraction is not commutative.
  Info::FMAOpcodeKind ProductKind = Info::MUL, AddKind = Info::ADD;
  bool ProductFirst = false; // the add reads T first: T - acc
  const bool NegateProductInPlace = Info::negatesProduct(K) && Info::negatesAddend(K);
  if (K == Info::VPDPWSSD) {
    ProductKind = Info::VPMADDWD;
    AddKind = Info::VPADDD;
  } else if (NegateProductInPlace) {
    ProductKind = K;
    AddKind = Info::SUB;
    ProductFirst = true;
  } else if (Info::negatesAddend(K)) {
    AddKind = Info::SUB;
    ProductFirst = true;
  } else if (Info::negatesProduct(K)) {
    AddKind = Info::SUB;
  }
  MachineBasicBlock &MBB = *M.getParent();
  const DebugLoc &DL = M.getDebugLoc();
  const Register Result = M.getOperand(0).getReg();
  const TargetRegisterClass *RC = MRI->getRegClass(Result);
  const unsigned ProductOpcode =
      Opcodes->getOpcodeOfKind(HasAVX512, HasVLX, ProductKind, Link.VT, Link.IsMem);
  const unsigned AddOpcode = Opcodes->getOpcodeOfKind(HasAVX512, HasVLX, AddKind, Link.VT, false);
  // Both opcodes are checked before anything is emitted, so a failure leaves the block as it was.
  if (!ProductOpcode || !AddOpcode)
    return false;
  const MCInstrDesc &ProductDesc = TII->get(ProductOpcode);
  const Register T = MRI->createVirtualRegister(RC);
  MRI->constrainRegClass(T, TII->getRegClass(ProductDesc, 0));
  MachineInstrBuilder Product = BuildMI(MBB, M, DL, ProductDesc, T);
  const int MemStart = Link.IsMem ? Names->Bridge.memoryOperandStart(M.getOpcode()) : -1;
  // For a memory form the register sources end where the address begins; the five address operands
  // are copied separately below.
  const unsigned SourcesEnd = MemStart >= 0 ? unsigned(MemStart) : M.getNumExplicitOperands();
  unsigned Position = 1;
  for (unsigned I = M.getNumExplicitDefs(); I < SourcesEnd; ++I, ++Position) {
    MachineOperand Source = M.getOperand(I);
    if (I == Link.AddendOperand) {
      if (!NegateProductInPlace) {
        --Position;
        continue;
      }
      const unsigned ZeroOpcode =
          Opcodes->getOpcodeOfKind(HasAVX512, HasVLX, Info::ZERO, Link.VT, false);
      const Register Zero = MRI->createVirtualRegister(RC);
      MRI->constrainRegClass(Zero, TII->getRegClass(TII->get(ZeroOpcode), 0));
      BuildMI(MBB, M, DL, TII->get(ZeroOpcode), Zero);
      Source = MachineOperand::CreateReg(Zero, false);
    }
    Source.setIsKill(false);
    // The product is already in the block, so a class-fixing copy goes in front of it rather than
    // in front of M.
    if (unsigned Copy = getRegister(MBB, Product, DL, ProductDesc, Subtarget->getRegisterInfo(),
                                    Source, Position))
      Product.addReg(Copy);
    else
      Product.add(Source);
  }
  if (MemStart >= 0) {
    for (unsigned I = unsigned(MemStart); I < unsigned(MemStart) + 5; ++I)
      Product.add(M.getOperand(I));
    // The product now does the memory access, so it takes over the load part of M's memory
    // operands; the add reads registers only.
    Product.setMemRefs(extractLoadMMOs(M.memoperands(), *MF));
  }
  Product->setFlag(MachineInstr::NoFPExcept);
  MachineOperand Acc = M.getOperand(Link.AddendOperand);
  Acc.setIsKill(false);
  SmallVector<MachineOperand, 2> AddOps;
  const MachineOperand Partial = MachineOperand::CreateReg(T, false);
  if (ProductFirst) {
    AddOps.push_back(Partial);
    AddOps.push_back(Acc);
  } else {
    AddOps.push_back(Acc);
    AddOps.push_back(Partial);
  }
  MRI->constrainRegClass(Result, TII->getRegClass(TII->get(AddOpcode), 0));
  // The add defines M's own result register, so the rest of the cycle and the phi need no
  // rewriting. M is erased right after the insertion to restore the single definition that SSA
  // form requires.
  MachineInstr *Add = genInstruction(AddOpcode, Result, AddOps, DL, MBB, &M);
  Add->setFlag(MachineInstr::NoFPExcept);
  MBB.insert(M, Add);
  M.eraseFromParent();
  return true;
}

namespace {

class X86GlobalFMALegacy : public MachineFunctionPass {
public:
  static char ID;
  X86GlobalFMALegacy() : MachineFunctionPass(ID) {
    initializeX86GlobalFMALegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "X86 GlobalFMA"; }

  // Blocks and edges are never altered, only instructions inside blocks, so the loop information
  // and the CFG remain valid for later passes.
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<MachineLoopInfoWrapperPass>();
    AU.addPreserved<MachineLoopInfoWrapperPass>();
    AU.setPreservesCFG();
    MachineFunctionPass::getAnalysisUsage(AU);
  }

  bool runOnMachineFunction(MachineFunction &MF) override {
    if (skipFunction(MF.getFunction()))
      return false;
    // A fresh object per function, so no register, term or block pointer carries over from the
    // previous one.
    X86GlobalFMAImpl Impl;
    return Impl.runImpl(MF, &getAnalysis<MachineLoopInfoWrapperPass>().getLI());
  }
};

} // namespace

// LLVM identifies a pass by the address of this variable; its value is irrelevant.
char X86GlobalFMALegacy::ID = 0;

INITIALIZE_PASS_BEGIN(X86GlobalFMALegacy, DEBUG_TYPE, "Global FMA", false, false)
INITIALIZE_PASS_DEPENDENCY(MachineLoopInfoWrapperPass)
INITIALIZE_PASS_END(X86GlobalFMALegacy, DEBUG_TYPE, "Global FMA", false, false)

FunctionPass *llvm::createX86GlobalFMALegacyPass() { return new X86GlobalFMALegacy(); }

// Entry point for the new pass manager, with the same work as the legacy wrapper but loop
// information taken from the analysis manager.
PreservedAnalyses X86GlobalFMAPass::run(MachineFunction &MF, MachineFunctionAnalysisManager &MFAM) {
  MachineLoopInfo &MLI = MFAM.getResult<MachineLoopAnalysis>(MF);
  X86GlobalFMAImpl Impl;
  if (!Impl.runImpl(MF, &MLI))
    return PreservedAnalyses::all();
  // Instructions have changed, so only the general machine-pass set, the CFG analyses and the loop
  // information are kept; other results computed from instructions are invalidated.
  PreservedAnalyses PA = getMachineFunctionPassPreservedAnalyses();
  PA.preserveSet<CFGAnalyses>();
  PA.preserve<MachineLoopAnalysis>();
  return PA;
}
