#pragma once
// Names that reach SQL text unquoted (tables, columns, sequences, indexes,
// schemas, aliases) come from the 2024 metadata, the new model's metadata,
// mapping files and the installation's records. Each is checked against the plain identifier form
// before it is pasted into a statement; values never are pasted but bound.
#include <string>

class CSqlIdentifier {
public:
    // Letters, digits and "_", not starting with a digit, at most 128 bytes.
    static bool IsPlain(const std::string& name);

    // The name itself when it is plain; otherwise an "errormsg" record and
    // CKELException 0xA4C00001 "invalid SQL identifier: [" + name + "]".
    static const std::string& Check(const std::string& name);
    // One to three plain names joined by dots ("T_PART", "old24.T_PART",
    // "D.dbo.T_PART").
    static const std::string& CheckQualified(const std::string& name);
    // Plain names separated by commas, blanks allowed around each
    // ("source_object_id, source_class_id").
    static const std::string& CheckList(const std::string& names);
};
