#pragma once
// Names that reach SQL text unquoted (tables, columns, sequences, indexes,
// schemas, aliases) come from the 2024 metadata, the new model's metadata,
// mapping files and the installation's records. Each is checked against the
// plain identifier form before it is pasted into a statement; values never are
// pasted but bound or written as checked literals.
//
// The 2024 database's name, schema and user are the installation's own: the
// database accepts names the plain form refuses ("PLM-2024", "PLM$24"), so they
// are quoted in the dialect's form instead of refused.
#include <string>

class CSqlIdentifier {
public:
    // Letters, digits and "_", not starting with a digit, at most 128 bytes.
    static bool IsPlain(const std::string& name);

    // The name itself when it is plain; otherwise an "errormsg" record and
    // CKELException 0xA4C00001 "invalid SQL identifier: [" + name + "]".
    static const std::string& Check(const std::string& name);
    // One to three names joined by dots ("T_PART", "old24.T_PART",
    // "D.dbo.T_PART"); each is plain or quoted as Quote gives it
    // ("[PLM-2024].dbo.T_PART", "\"plm-2024\".T_PART").
    static const std::string& CheckQualified(const std::string& name);
    // Plain names separated by commas, blanks allowed around each
    // ("source_object_id, source_class_id").
    static const std::string& CheckList(const std::string& names);

    enum class QuoteStyle {
        Brackets,      // [name], "]" doubled (SQL Server)
        DoubleQuotes,  // "name", '"' doubled (Oracle, PostgreSQL)
    };
    // A name of the installation: as it is when plain, else quoted in the
    // style. An empty name or one holding a control character is refused as
    // Check refuses.
    static std::string Quote(const std::string& name, QuoteStyle style);
};
