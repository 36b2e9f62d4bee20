//===- VPOperandHIR.cpp - Loop-optimiser data held by plan values ---------===//

#include "Vectorizer/VPlan/VPOperandHIR.h"

using namespace llvm;
using namespace llvm::vpo;

// Copies and releases the loop-optimiser data attached to plan values and instructions. A cloned
// descriptor is a new object that still points at the same HIR node. An instruction's slot tags
// its link as own, shared or absent, and each change of link goes through releaseOwnData first,
// which deletes own data and leaves shared data to its owner.
VPOperandHIR::~VPOperandHIR() = default;

std::unique_ptr<VPOperandHIR> VPBlob::clone() const {
  return std::make_unique<VPBlob>(Ref, Field);
}

std::unique_ptr<VPOperandHIR> VPIndVar::clone() const {
  return std::make_unique<VPIndVar>(Level);
}

std::unique_ptr<VPOperandHIR> VPIfCond::clone() const {
  return std::make_unique<VPIfCond>(If);
}

HIRSpecificsData::~HIRSpecificsData() { releaseOwnData(); }

void HIRSpecificsData::releaseOwnData() {
  if (getLinkTag() == OwnData)
    delete Link.getPointer();
  Link.setPointerAndInt(nullptr, NoData);
}

VPInstDataHIR *HIRSpecificsData::getInstData() const {
  LinkTag Tag = getLinkTag();
  return Tag == OwnData || Tag == SharedData ? Link.getPointer() : nullptr;
}

void HIRSpecificsData::setOwnData(std::unique_ptr<VPInstDataHIR> Data) {
  releaseOwnData();
  Link.setPointerAndInt(Data.release(), OwnData);
}

void HIRSpecificsData::setSharedData(VPInstDataHIR *Data) {
  releaseOwnData();
  Link.setPointerAndInt(Data, SharedData);
}

void HIRSpecificsData::cloneFrom(const HIRSpecificsData &Other) {
  switch (Other.getLinkTag()) {
  case OwnData:
    // The copy gets a record of its own, valid bit included, so invalidating one instruction's
    // data later leaves the other's as it was.
    setOwnData(std::make_unique<VPInstDataHIR>(*Other.Link.getPointer()));
    break;
  case SharedData:
    setSharedData(Other.Link.getPointer());
    break;
  default:
    releaseOwnData();
    break;
  }
  Operand = Other.Operand ? Other.Operand->clone() : nullptr;
  Attributes = Other.Attributes;
}
