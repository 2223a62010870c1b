// Written by scripts/help_book.py from the pages; do not edit.
var HELP_INDEX = [
{
"page": "Quickstart.html",
"title": "Quick start",
"words": "add and bean beans breakpoints builds chip choose code cpu ctrl debug drivers errors events f10 file firmware fix from generate inspector make name new opens project properties quick reports runs selector set shift simulated start step target the their them variables watch what where window write writes you your"
},
{
"page": "concepts.html",
"title": "Concepts",
"words": "again against and any are bean beans before blocks building builds cannot channel checked chip code compiler concepts cpu debugger drivers each errors event events every firmware for from generate generator give has inspector interrupt its keeps lives made main make methods model modules names once one own pin port project properties reported runs serial set setting simulated target templates that the their timer two value want when window with writes written you your"
},
{
"page": "Benefits.html",
"title": "Benefits",
"words": "again against and are before benefits build can change checks chip clock code cpu dadarev drivers even events for from generated inspector made microcontroller only peripherals read sets setting settings stays studio target that the them write writes you your yours"
},
{
"page": "Tutorial.html",
"title": "Tutorial",
"words": "and bean breakpoint build can change channel chip code counter counts ctrl debug debugger dialog editor event generate give inspector its list make open period periodic project road run sample select serial set shows simulated starts the ticks timer timeruart timing tutorial values watch whole whose with"
},
{
"page": "UserInterface.html",
"title": "The user interface",
"words": "all along and area arrange arrangement back bar bean below between bottom cpu debugger editor errors every free has help holds inspector interface its keeps layout left lies line lists main menus open other own panel places project properties puts right save selected shows status target the their them tool user window windows your"
},
{
"page": "StartPanel.html",
"title": "The start panel",
"words": "above changes course dadarev day existing last new next offers open panel project start starts studio the tip tutorial when with without"
},
{
"page": "ProjectPanel.html",
"title": "The project panel",
"words": "and beans configurations cpu documentation each has help item its lists menu modules opens own panel project target the"
},
{
"page": "BeanSelector.html",
"title": "The Bean Selector",
"words": "added adds alphabetically bean beans can category click description double lists project selected selector shows that the"
},
{
"page": "GeneralBeanInspector.html",
"title": "The Bean Inspector",
"words": "advanced and are basic bean cancel cannot changes chooses chosen cpu dialog errors events expert for give how inspector its level many methods nothing opens period place properties red reported selected shown shows tabs the timer timing typed value window with"
},
{
"page": "BeanTiming.html",
"title": "The Timing dialog",
"words": "against all allow and back baud bean below between can change channel chip chosen cpu decides dialog enabled error every fixed for help interval its list lists may mode nothing one page period peripheral possible precision prescaler program rate reach reaches really request requested runs runtime serial sets setting settings shows speed such switches that the this time timer timing type unit value values what while with writes you"
},
{
"page": "ConfigurationProperties.html",
"title": "Configuration properties",
"words": "and bean build compiler configuration cpu inspector its options properties settings shows target that the uses"
},
{
"page": "ConfigurationsEdit.html",
"title": "Configurations",
"words": "active adds and build code configurations cpu each editor generate holds its make more one options own project removes renames settings target the them used with"
},
{
"page": "BeanInspDefaultValue.html",
"title": "Default values",
"words": "and back bean default dialog has new property sets shows that the value values"
},
{
"page": "DadarevBeans.html",
"title": "Dadarev beans",
"words": "and are beans blocks building call code dadarev each events from help installed lists methods one peripheral project properties service set software that the with wraps your"
},
{
"page": "InheritanceAndSharing.html",
"title": "Inheritance and shared beans",
"words": "add ancestor and another any are asks baud bean beans call can cancel channel choose click count dadarev default double driver events example existing for from has hold implements inheritance inherits inspector installed interrupt its keeps later leaves line list may methods name needs new offers one owns periodic press project properties property rate recommended serial settings several share shared shown some studio such suit template templates that the their there they through timer two type use used uses usually vector what when where with without work yet you"
},
{
"page": "BeanManager.html",
"title": "The bean manager",
"words": "and bean beans descriptions help installed its lists manager opens own page the their versions with"
},
{
"page": "BeansPaletteEditor.html",
"title": "Beans Palette Editor",
"words": "across add all and appears arrangement arranges arrows bean beans between button buttons cancel characters choose cpus create delete deleted down drag dragging drop editor entries folds following for gap group here holds installed into its keeps leaves left list main may middle most move name new once one page pages palette place press put puts removes rename renamed reorder right selected separator show shows template templates that the them they too type were which window with"
},
{
"page": "ChooseIcon.html",
"title": "Choose Icon",
"words": "bean choose from gives icon item its own picture project set shipped the"
},
{
"page": "Tablesettings.html",
"title": "Table settings",
"words": "and beans choose columns order settings table the their"
},
{
"page": "ErrorWindow.html",
"title": "The Errors window",
"words": "about and bean build check click code double errors generation goes hints line lists message project property source the warnings window"
},
{
"page": "TargetCPU.html",
"title": "The Target CPU window",
"words": "and ball bar bean beans below beside between button click cpu description direction double draws each every for from grid hint icon its line more mouse name names original out over package panel peripheral pin project quarter red selects share shows status structure switches target that the tool turn turns user uses using window wire with zooms"
},
{
"page": "CPUperipherals.html",
"title": "Peripheral names",
"words": "all and back beans before brings cancel channels choose code cpu default editor field from generated gives hint hints interrupts its kind leave name names new one original own peripheral pins ports restore restores select short target the those timers type use your"
},
{
"page": "peripheralinit.html",
"title": "Peripheral Initialization",
"words": "and beans bit choose code control cpu each field for generated give help initialization list lists page peripheral registers selected settings shows start target the them this top value window writes"
},
{
"page": "PeripheralsUsage.html",
"title": "Peripherals Usage",
"words": "adding and bean beans before cpu free lists peripherals see still target that the them usage use what window you"
},
{
"page": "CPUStructure.html",
"title": "The CPU Structure window",
"words": "all and bean button channels chip clock collapse collapses converters cpu description devices down drive every expand expands external frequency from hint i/o icon inside interrupts its line menu mouse node other over paths pins ports prescaler prescalers project right serial shows status step structure system tells the their then they timers tree uses watchdogs whether whole window with"
},
{
"page": "DMemoryMap2.html",
"title": "The Memory Map window",
"words": "address and are areas beans between button click commands cpu display double draws each edit eeprom flash full how its lists map maps memories memory menu mode mouse much occupies occupy only opens over piece pieces project ram register right setting settings shows side space spaces summary switches that the them these two usage used window with"
},
{
"page": "ResourceMeter.html",
"title": "The Resource Meter",
"words": "a/d and bar bars beans capture change channels communication compare cpu every follows free how lists low meter mouse much name nothing open over pins ports project registers reload resource resources show shows six target that the use used while window with"
},
{
"page": "CpuParametersOverview.html",
"title": "CPU Parameters Overview and CPU Query",
"words": "add addressable adds again all and are bean channels chip clock count cpu ctrl current database each every family have into its knows least lists many meet memory must narrows one opens overview parameters peripherals pin pins producer project query ranges row selected show sizes smallest state table that the timers types units variant variants watchdog what where with you"
},
{
"page": "CpuTypesOverview.html",
"title": "CPU Types Overview",
"words": "add adds and bean browse built button collapses cpu current each expands family for grouped has into its keeps leaf long menu models mouse node one other overview own producer program project right same selected selecting shows target the tree types variant views whole window with you"
},
{
"page": "ApplicationOptions.html",
"title": "Application options",
"words": "and application bean clock code cpu heap options set settings shares sizes stack start that the whole"
},
{
"page": "FileEditor.html",
"title": "The editor",
"words": "again and anew are asks bean before break breakpoint breakpoints changed changes clears code cursor debug disk each editor end ends event every execution file first generation generator gets gutter had have its keeps lacks last line main modules new opened own point project read session sets shows sources tab the them toggle unmodified was when writes you your yours"
},
{
"page": "SmartBeanModules.html",
"title": "Generated bean modules",
"words": "and anew bean belongs code driver each event every from generated generation generator gets initialisation interrupt its methods module modules own routines template the writes your"
},
{
"page": "EnvironmentOptions.html",
"title": "Environment options",
"words": "and applies automatically build code debug debugger defaults editor environment every first generation hold layout make off options project settings start starts successful the what whether"
},
{
"page": "ProjectOptions.html",
"title": "Project options",
"words": "and are belongs code compiler event folders generation hold how its modules open options project settings the what written"
},
{
"page": "Breakpoints.html",
"title": "Breakpoints",
"words": "above added address all and are breakpoint breakpoints code delete does editor enter every file goto holds its line lines lists not numbers one opens program project removes shown shows source space stay stop that the their them unknown view when window with"
},
{
"page": "Watches.html",
"title": "The Watch List",
"words": "add address adds and can ctrl debug delete dump each edit enter evaluate/modify expression format insert its list memory new once one opens program properties reads removes set shows stops the value watch whenever where write"
},
{
"page": "CPURegisters.html",
"title": "The CPU Registers",
"words": "and are can changed counter cpu edited flags marked pointer program registers shows stack status stops the value values whenever window working"
},
{
"page": "Dump.html",
"title": "The Memory Dump",
"words": "address again bit bytes changes characters chip ctrl cursor dump edit enter from keeps long memory others over reads set shows simulated space stay the top under update value window words"
},
{
"page": "DIVT.html",
"title": "The Interrupt Vector Table",
"words": "addresses and cpu debugged each interrupt jumps lists one program routine table target the their vector vectors window with"
},
{
"page": "Browser.html",
"title": "The Browser",
"words": "added and browser can click debug debugged double from functions information item its list lists modules opens program source the variable variables watch"
},
{
"page": "HelpMenu.html",
"title": "Help Menu Setup",
"words": "adds document each entries entry help menu names opens own page setup that the web your"
},
{
"page": "ToolsSetup.html",
"title": "Tools Setup",
"words": "add and any below beside both buttons cancel cannot change checks choose code compiler compilers copy delete dir_ks directory drag enter errors exit external fatal fields file folder for found four from have hints how installation its leaves linkers list lists look macros make makes may means menu messages name names non offers onto output parameters patterns place program read redirected reorder saves say says selected setting setup should shows start such take target that the them then they tool tools waits want warnings were what window with working written you zero"
}
];
