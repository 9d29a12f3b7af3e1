# Prints a workbook as xlrd (1.2, formatting_info) reads it, one line per fact, in code page 1252:
#   sheet|index|name|rows|columns
#   width|sheet|column|width in 1/256 character
#   cell|sheet|row|column|kind|value|number format|font|points|bold|borders l,r,t,b|fill|pattern colour
import sys
import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = open(sys.argv[2], 'w', encoding='cp1252', errors='replace', newline='\n')
kinds = {xlrd.XL_CELL_TEXT: 'text', xlrd.XL_CELL_NUMBER: 'number', xlrd.XL_CELL_DATE: 'date',
         xlrd.XL_CELL_BLANK: 'blank'}
for si, sheet in enumerate(book.sheets()):
    out.write('sheet|%d|%s|%d|%d\n' % (si, sheet.name, sheet.nrows, sheet.ncols))
    for col, info in sorted(sheet.colinfo_map.items()):
        out.write('width|%d|%d|%d\n' % (si, col, info.width))
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype not in kinds:
                continue
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            fmt = book.format_map[xf.format_key].format_str
            b = xf.border
            value = cell.value if cell.ctype == xlrd.XL_CELL_TEXT else repr(cell.value)
            value = value.replace('\\', '\\\\').replace('\n', '\\n').replace('|', '\\p')
            out.write('cell|%d|%d|%d|%s|%s|%s|%s|%g|%d|%d,%d,%d,%d|%d|%d\n' % (
                si, r, c, kinds[cell.ctype], value, fmt, font.name, font.height / 20.0,
                1 if font.weight >= 700 else 0, b.left_line_style, b.right_line_style,
                b.top_line_style, b.bottom_line_style, xf.background.fill_pattern,
                xf.background.pattern_colour_index))
