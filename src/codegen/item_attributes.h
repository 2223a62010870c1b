#pragma once
// The templates' access to bean items ("%get" and "%set"): how an item path names a bean and an
// item, the table of attributes each item family answers, the change level that a change
// script collects from what it set, and the error texts. It sits with the generation driver
// because it is the one level that sees every item family; the project reaches it through
// IItemAttributes, registered at start-up.

#include "project/i_item_attributes.h"

namespace ds {

class TItemAttributeTable final : public IItemAttributes {
public:
    ~TItemAttributeTable() override;
    // Conversion failures that have no text of their own (MinCount, MaxCount, PinNumber, a
    // SameValueIndexAsPin symbol naming an item of another family) leave as exceptions, after
    // the beep suppression and the "RenamePeripheries" option are restored.
    [[nodiscard]] std::optional<std::string>
    AccessItemAttribute(TProject& project, TMacroProcessor& mp, std::string_view path,
                        std::string_view attribute, int direction, std::string_view value) override;
};

// Registers a table with the project for its life; the start-up of the code generation holds
// one. One at a time.
class TItemAttributesRegistration final {
public:
    TItemAttributesRegistration();
    ~TItemAttributesRegistration();
    TItemAttributesRegistration(const TItemAttributesRegistration&) = delete;
    TItemAttributesRegistration& operator=(const TItemAttributesRegistration&) = delete;

private:
    TItemAttributeTable m_table;
};

} // namespace ds
