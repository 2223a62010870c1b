/*
 * Builds the whole document as one string: numbered objects first, then the cross-reference table
 * with their byte offsets, then the trailer. References are written as numbers worked out in
 * advance, so the order in which objects are added has to match that arithmetic.
 */
#pragma once
// A small PDF for the manual search's tests.

#include <string>
#include <vector>

namespace ds::test {

// A PDF of one page per text, in the form pdftotext reads.
inline std::string MinimalPdf(const std::vector<std::string>& pages) {
    std::vector<std::string> objects;
    std::string kids;
    // Objects 1 and 2 are the catalogue and the page tree, and each page takes two more. Two texts
    // give pages 3 and 5, streams 4 and 6, and font 7.
    const int fontObject = 3 + 2 * static_cast<int>(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const int page = 3 + 2 * static_cast<int>(i);
        kids += std::to_string(page) + " 0 R ";
        const std::string stream = "BT /F1 12 Tf 20 100 Td (" + pages[i] + ") Tj ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents " +
                          std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 " +
                          std::to_string(fontObject) + " 0 R >> >> >>");
        objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                          "\nendstream");
    }
    // Inserted once kids is complete; this shifts the pages so that objects[i] is object i + 1.
    objects.insert(objects.begin(), {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                         std::to_string(pages.size()) + " >>"});
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object's header is appended, because the table must point at that
        // header.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        // Offsets are padded to ten digits to keep each entry 20 bytes long; the first object,
        // after the 9-byte header, gets 0000000009.
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace ds::test
