//===- DDRef.h - Data references of the HIR ---------------------*- C++ -*-===//
//
// The abstract base of the two kinds of data reference: RegDDRef (a whole
// operand: a terminal value or a memory reference) and BlobDDRef (one temp
// that a RegDDRef reads). It carries the symbase, the alias class of the
// referenced data:
//   0 invalid, 1 constants, 2 terminal rvalues that are expressions,
//   3 and up temps and memory alias classes.
// References are created, cloned and destroyed only through DDRefUtils.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_DDREF_H
#define ZEMYX_LOOPOPT_DDREF_H

#include <cstdint>
#include <memory>
#include <string>

namespace llvm {

class MetadataAsValue;
class Type;
class formatted_raw_ostream;

namespace loopopt {

class BlobUtils;
class CanonExpr;
class CanonExprUtils;
class DDRefUtils;
class HLDDNode;
class HLLoop;
class HLNode;

constexpr unsigned InvalidSymbase = 0;
constexpr unsigned ConstantSymbase = 1;
constexpr unsigned GenericRvalSymbase = 2;

class DDRef {
public:
  enum DDRefKind : uint8_t { RegDDRefVal = 0, BlobDDRefVal = 1 };

  DDRef &operator=(const DDRef &) = delete;

  unsigned getDDRefID() const { return Kind; }
  unsigned getSymbase() const { return Symbase; }
  void setSymbase(unsigned S) { Symbase = S; }
  DDRefUtils &getDDRefUtils() const { return DDRU; }
  CanonExprUtils &getCanonExprUtils() const;
  BlobUtils &getBlobUtils() const;

  /// How optimisation reports name the reference: the source variable
  /// names, each followed by a blank, then "[ file (line, column) ] " when
  /// the reference has a location. Needs an attached reference.
  std::string getNameAndDbgLocForOptRpt() const;

  // Queries of the node holding the reference (for a blob reference, its
  // parent's node); the reference must be attached.
  HLNode *getParent() const;
  HLLoop *getParentLoop() const;
  HLLoop *getLexicalParentLoop() const;
  unsigned getNodeLevel() const;
  /// An rvalue register reference other than a self blob is live in when
  /// one of its temps is; any other reference when its own symbase is.
  bool isLiveIntoParentLoop() const;
  bool isLiveOutOfParentLoop() const;
  bool isLiveOutOfRegion() const;

  virtual void setHLDDNode(HLDDNode *Node) = 0;
  virtual DDRef *clone() const = 0;
  /// The textual dump comes with the HIR printer; this prints nothing.
  virtual void print(formatted_raw_ostream &OS, bool Detailed = false) const;
  virtual const HLDDNode *getHLDDNode() const = 0;
  virtual HLDDNode *getHLDDNode() = 0;
  virtual Type *getSrcType() const = 0;
  virtual Type *getDestType() const = 0;
  virtual bool isSelfBlob() const = 0;
  virtual bool isTerminalRef() const = 0;
  virtual bool isStandAloneUndefBlob() const = 0;
  virtual bool isMetadata(MetadataAsValue **Val = nullptr) const = 0;
  virtual const CanonExpr *getSingleCanonExpr() const = 0;
  virtual CanonExpr *getSingleCanonExpr() = 0;
  virtual unsigned getDefinedAtLevel() const = 0;
  virtual bool containsUndef() const = 0;
  /// Debug-build consistency checks.
  virtual void verify() const;

protected:
  friend class DDRefUtils;
  DDRef(DDRefUtils &DDRU, unsigned Kind, unsigned Symbase);
  DDRef(const DDRef &Other);
  virtual ~DDRef() = default;

private:
  DDRefUtils &DDRU;
  uint8_t Kind;
  unsigned Symbase;
};

/// Deletes through the owning factory.
struct DDRefDeleter {
  void operator()(DDRef *Ref) const;
};
template <typename T> using DDRefPtr = std::unique_ptr<T, DDRefDeleter>;

} // namespace loopopt
} // namespace llvm

#endif
