#pragma once
// Beans with interrupt and priority items on a changed sample chip: some vectors have priority
// levels, the global priority device has eight levels, a pin-change vector is a non-maskable
// reset vector, the 8-bit timer 2 has no interrupt but stops at its maximum, and timer 1
// reloads.

#include "hwitems/hw_pin_rules.h"
#include "hwitems/intr_item.h"
#include "hwitems/prio_item.h"
#include "hwitems/prph_bean_fixture.h"

#include "project/program_options.h"
#include "template/macro_processor.h"

#include <string>
#include <string_view>

namespace ds::test {

// An interrupt item following its source, a priority, an editable vector, a peripheral served
// by that vector, a pin, and an event priority tied to the interrupt priority.
inline constexpr std::string_view IntrDescription =
    "[Intr]\nDescription=Interrupts\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=8\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Intr\n"
    "[Property]\nType=TPrphItem\nName=Source\nSymbol=Source\nAllocate=no\n"
    "[Property]\nType=TPortItem\nName=Pin\nSymbol=Pin\nAllocate=no\nPortType=pin\n"
    "[Property]\nType=TPrioItem\nName=Interrupt priority\nSymbol=Priority\n"
    "[Property]\nType=TIntrItem\nName=Interrupt\nSymbol=Int\nAllocate=no\n"
    "IntrrptType=counter\nPrphLink=Source\nPrioLink=Priority\n"
    "[Property]\nType=TIntrItem\nName=Vector\nSymbol=Vect\nAllocate=no\n"
    "[Property]\nType=TIntrSrcPrphItem\nName=Served\nSymbol=Served\nAllocate=yes\n"
    "IntrLink=Vect\n"
    "[Property]\nType=TPriorItem\nName=Event priority\nSymbol=EvPrior\nPrioLink=Priority\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// Replaces part within the record that starts with the line "-- " + name.
inline void ReplaceInRecord(std::string& database, std::string_view name, std::string_view part,
                            std::string_view by) {
    const std::size_t start = database.find("-- " + std::string(name) + "\n");
    ASSERT_NE(start, std::string::npos) << name;
    const std::size_t end = database.find("\n-- ", start + 1);
    const std::size_t at = database.find(part, start);
    ASSERT_TRUE(at != std::string::npos && at < end) << name << ": " << part;
    database.replace(at, part.size(), by);
}

inline void EditInterruptDatabase(std::string& database) {
    const auto levels = [&](std::string_view vector, std::string_view ranges) {
        ReplaceInRecord(database, vector, "0H\n-\n0\nINTERRUPT",
                        "0H\n-\n" + std::string(ranges) + "\nINTERRUPT");
    };
    levels("TIMER0_OVF_vect", "1\n0\n7");
    levels("TIMER1_OVF_vect", "1\n0\n7");
    levels("TIMER0_COMPA_vect", "1\n0\n7");
    levels("TIMER1_COMPA_vect", "1\n0\n3");
    levels("TIMER1_COMPB_vect", "1\n4096\n4100");
    ReplaceInRecord(database, "PCINT0_vect", "0\nINTERRUPT\n", "0\nINTERRUPT RESETINT NMI\n");
    ReplaceInRecord(database, "TIMER2_OVF_vect", "0\n1\nCOUNTER-8\n2\n", "0\n0\n");
    ReplaceInRecord(database, "TC2_OCA", "TIMER COM_RESET T_FF", "TIMER T_FF");
    ReplaceInRecord(database, "TC2", "TCOUNTER VIS\n", "TCOUNTER VIS NOOVERFLOW\n");
    ReplaceInRecord(database, "TC1", "TCOUNTER VIS\n", "TCOUNTER VIS RELOAD\n");
    ReplaceInRecord(database, "GlobalInt", "80H\n0\n0\n1\n0\n1\n", "80H\n0\n0\n1\n0\n7\n");
}

class TIntrFixture : public TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    explicit TIntrFixture(const TDatabaseEdit& edit = EditInterruptDatabase)
        : TPrphBeanFixture<tCPUUniversal_GDN>(edit) {
        SetPinRules(&HwPinRules());
        ProgramOptions().RenamePeripheries = false;
        roots.WriteInstalled("Beans/Intr/Intr.bean", IntrDescription);
        catalogue.beans.emplace("Intr");
        bean = AddIntr();
    }
    ~TIntrFixture() override { SetPinRules(nullptr); }

    // A bean of IntrDescription whose interrupt item the user cannot edit.
    TBean* AddIntr() {
        TBean* const made = AddEnabled("Intr", "Intr");
        if (made != nullptr) {
            Int(made).setReadOnly(true);
            Int(made).setDefinedReadOnly(true);
        }
        return made;
    }
    template <class T> static T& Of(TBean* owner, std::string_view symbol) {
        auto* const item = dynamic_cast<T*>(owner->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    static TIntrItem& Int(TBean* owner) { return Of<TIntrItem>(owner, "Int"); }
    static TIntrItem& Vect(TBean* owner) { return Of<TIntrItem>(owner, "Vect"); }
    static TPrphItem& Source(TBean* owner) { return Of<TPrphItem>(owner, "Source"); }
    static TPrioItem& Priority(TBean* owner) { return Of<TPrioItem>(owner, "Priority"); }
    static TPriorItem& EvPrior(TBean* owner) { return Of<TPriorItem>(owner, "EvPrior"); }
    static TIntrSrcPrphItem& Served(TBean* owner) { return Of<TIntrSrcPrphItem>(owner, "Served"); }
    [[nodiscard]] TMacroProcessor& Macros() { return *env.Status().MacroProcessor; }

    TBean* bean = nullptr;
};

} // namespace ds::test
