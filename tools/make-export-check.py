#!/usr/bin/env python3
"""Writes a program that odr-uses every function and variable the public headers declare.

The declarations come from Doxygen's XML of the installed headers (GENERATE_XML), so that a
new declaration is covered the moment it is written. Linked against the installed shared
libraries, the program fails with an undefined reference for each declaration that the
libraries do not export. It only has to link; it never calls what it names.

    make-export-check.py <doxygen xml folder> <output .cpp>

What has a symbol of its own is used: free functions, static and non-static member functions
(public or protected; a protected one through a class derived from its own), constructors
(a derived class's constructor calls each), destructors, and variables that the header only
declares. Virtual functions are called by their qualified name, since the address of a
virtual function is an offset in the vtable and names no symbol. What needs no export is
skipped and listed at the top of the program with the reason: inline and constexpr functions,
templates, defaulted and deleted ones, pure virtual ones, private members (no user can name
them), friends, and variables defined in the header.
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

# Words of a declaration that Doxygen may leave in a type and that a function type has not.
SPECIFIERS = re.compile(r'\b(virtual|static|inline|explicit|constexpr|consteval|extern|friend)\b|'
                        r'\[\[[^\]]*\]\]')


class Names:
    """The qualified name of every compound and member Doxygen links a type to."""

    def __init__(self, roots):
        self.by_id = {}
        for root in roots:
            for compound in root.iter('compounddef'):
                name = compound.findtext('compoundname')
                self.by_id[compound.get('id')] = name
                for member in compound.iter('memberdef'):
                    qualified = member.findtext('qualifiedname')
                    if not qualified:
                        qualified = name + '::' + member.findtext('name')
                    self.by_id[member.get('id')] = qualified

    def text(self, element):
        """A <type> as C++ that names whatever Doxygen linked by its fully qualified name."""
        if element is None:
            return ''
        out = element.text or ''
        for child in element:
            if child.tag == 'ref' and child.get('refid') in self.by_id:
                # Doxygen may link only the last part of a qualified name (bmp::<BmpImage>).
                out = re.sub(r'(\b[A-Za-z_][A-Za-z0-9_]*::)+$', '', out)
                out += '::' + self.by_id[child.get('refid')]
            else:
                out += ''.join(child.itertext())
            out += child.tail or ''
        return ' '.join(SPECIFIERS.sub(' ', out).split())


def declared_type(text):
    """A type that can stand before a parameter name or in a function type's return."""
    return f'std::type_identity_t<{text}>' if '(' in text or '[' in text else text


class Member:
    def __init__(self, names, scope, member):
        self.scope = scope
        self.node = member
        self.name = member.findtext('name')
        self.kind = member.get('kind')
        self.args = (member.findtext('argsstring') or '').replace(' ', '')
        self.result = names.text(member.find('type'))
        self.params = []
        for param in member.findall('param'):
            text = names.text(param.find('type'))
            if param.findtext('array'):
                text += param.findtext('array')
            if text and text != 'void':
                self.params.append(text)
        self.where = member.find('location').get('file') + ':' + member.find('location').get('line')

    def attr(self, name):
        return self.node.get(name) == 'yes'

    @property
    def qualified(self):
        return self.scope + '::' + self.name

    def signature(self):
        params = ', '.join(self.params)
        qualifiers = (' const' if self.attr('const') else '') + (
            ' noexcept' if self.attr('noexcept') else '')
        return f'{declared_type(self.result)}({params}){qualifiers}'

    def parameter_list(self):
        return ''.join(f', {declared_type(p)} a{i}' for i, p in enumerate(self.params))

    def arguments(self):
        return ', '.join(f'static_cast<decltype(a{i})&&>(a{i})' for i in range(len(self.params)))

    def skip_reason(self, class_name=None):
        """Why this declaration needs no symbol of the libraries, or None when it does."""
        if self.kind == 'friend':
            if self.result in ('class', 'struct'):
                return 'friend class'
            if '=default' in self.args:
                return 'defaulted in the header'
            if not self.attr('inline'):
                # Found by argument-dependent lookup alone: nothing here could name it.
                sys.exit(f'{self.where}: {self.qualified} is a friend defined elsewhere; declare it '
                         f'in its namespace too, so that the export check can name it')
            return 'inline'
        if self.node.find('templateparamlist') is not None:
            return 'template'
        if self.node.get('prot') == 'private':
            return 'private'
        if '=delete' in self.args:
            return 'deleted'
        if '=default' in self.args:
            return 'defaulted in the header'
        if self.kind == 'variable':
            if self.node.findtext('initializer') or self.attr('constexpr'):
                return 'defined in the header'
            if class_name and not self.attr('static'):
                return 'data member'
            return None
        if self.attr('inline') or self.attr('constexpr') or self.attr('consteval'):
            return 'inline'
        if self.node.get('virt') == 'pure-virtual':
            return 'pure virtual'
        if '...' in self.params:
            return 'C variadic'
        if self.node.get('refqual'):
            return 'reference-qualified'
        return None


def generate(xml_dir):
    roots = [ET.parse(path).getroot() for path in sorted(glob.glob(os.path.join(xml_dir, '*.xml')))
             if os.path.basename(path) not in ('index.xml', 'Doxyfile.xml')]
    names = Names(roots)
    headers = set()
    skipped = []
    namespaces = {}  # namespace -> list of lines in a function of that namespace
    probes = []  # (namespace, class, lines of the probe class, lines outside it)
    used_functions = []
    counter = 0

    for root in roots:
        for compound in root.iter('compounddef'):
            kind = compound.get('kind')
            name = compound.findtext('compoundname')
            if kind == 'file':
                location = compound.find('location')
                if location is not None and location.get('file').endswith('.h'):
                    headers.add(location.get('file'))
                continue
            if kind not in ('namespace', 'class', 'struct'):
                continue
            if re.search(r'(^|::)detail(::|$)', name):
                continue
            members = [Member(names, name, m) for m in compound.iter('memberdef')
                       if m.get('kind') in ('function', 'variable', 'friend')]
            if kind == 'namespace':
                lines = namespaces.setdefault(name, [])
                for member in members:
                    reason = member.skip_reason()
                    if reason:
                        skipped.append((member.qualified, reason, member.where))
                    elif member.kind == 'variable':
                        lines.append(f'    ::exportcheck::Use(&{member.qualified});')
                    else:
                        lines.append(f'    ::exportcheck::Use(static_cast<::exportcheck::Free<'
                                     f'{member.signature()}>>(&{member.qualified}));')
                continue

            if compound.find('templateparamlist') is not None:
                skipped.append((name, 'class template', compound.find('location').get('file')))
                continue
            if compound.get('final') == 'yes':
                sys.exit(f'{name} is final: derive the probe another way')
            namespace, _, short = name.rpartition('::')
            counter += 1
            probe = f'ExportCheck{counter}_{short}'
            inside, outside = [], []
            for member in members:
                reason = member.skip_reason(name)
                if reason:
                    skipped.append((member.qualified, reason, member.where))
                    continue
                counter += 1
                if member.kind == 'variable':
                    inside.append(f'    static void Use{counter}();')
                    outside.append(f'void {probe}::Use{counter}() {{ ::exportcheck::Use(&{probe}::{member.name}); }}')
                elif member.name == short:
                    tag = f'std::integral_constant<int, {counter}>'
                    inside.append(f'    {probe}({tag}{member.parameter_list()});')
                    outside.append(f'{probe}::{probe}({tag}{member.parameter_list()})'
                                   f' : {short}({member.arguments()}) {{}}')
                elif member.name == '~' + short:
                    inside.append(f'    static void Destroy{counter}({probe}* self);')
                    outside.append(f'void {probe}::Destroy{counter}({probe}* self) {{ self->{short}::~{short}(); }}')
                    used_functions.append(f'&{namespace}::{probe}::Destroy{counter}')
                elif member.attr('static'):
                    inside.append(f'    static void Use{counter}();')
                    outside.append(f'void {probe}::Use{counter}() {{ ::exportcheck::Use(static_cast<'
                                   f'::exportcheck::Free<{member.signature()}>>(&{probe}::{member.name})); }}')
                elif member.node.get('virt') == 'non-virtual':
                    inside.append(f'    static void Use{counter}();')
                    outside.append(f'void {probe}::Use{counter}() {{ ::exportcheck::Use(static_cast<'
                                   f'::exportcheck::Member<{member.signature()}, {short}>>(&{probe}::{member.name})); }}')
                else:
                    # The address of a virtual function is an offset in the vtable: a qualified
                    # call names the function's own symbol.
                    self_type = f'const {probe}&' if member.attr('const') else f'{probe}&'
                    inside.append(f'    static void Call{counter}({self_type} self{member.parameter_list()});')
                    outside.append(f'void {probe}::Call{counter}({self_type} self{member.parameter_list()}) {{ '
                                   f'static_cast<void>(self.{short}::{member.name}({member.arguments()})); }}')
                    used_functions.append(f'&{namespace}::{probe}::Call{counter}')
                if member.kind == 'variable' or f'::Use{counter}()' in outside[-1]:
                    used_functions.append(f'&{namespace}::{probe}::Use{counter}')
            if inside:
                probes.append((namespace, probe, short, inside, outside))

    out = ['// Generated by tools/make-export-check.py from the Doxygen XML of the installed headers:',
           '// every function and variable they declare that needs a symbol of the libraries.',
           '// It links only when the libraries export each of them.', '//']
    out += [f'// skipped ({reason}): {what}  [{where}]' for what, reason, where in sorted(skipped)]
    out += [f'#include "{header}"' for header in sorted(headers)]
    out += ['', '#include <type_traits>', '#include <utility>', '',
            'namespace exportcheck {',
            'template <class Function> using Free = Function*;',
            'template <class Function, class Class> using Member = Function Class::*;',
            '// Keeps the address, so that it is taken.',
            'template <class Pointer> void Use(Pointer pointer) {',
            '    [[maybe_unused]] static volatile Pointer kept;', '    kept = pointer;', '}',
            '} // namespace exportcheck', '']
    for namespace, lines in sorted(namespaces.items()):
        if not lines:
            continue
        out += [f'namespace {namespace} {{', 'void ExportCheckFunctions();',
                'void ExportCheckFunctions() {'] + lines + ['}', f'}} // namespace {namespace}', '']
        used_functions.append(f'&{namespace}::ExportCheckFunctions')
    for namespace, probe, short, inside, outside in probes:
        out += [f'namespace {namespace} {{', f'struct {probe} : {short} {{'] + inside + ['};']
        out += outside + [f'}} // namespace {namespace}', '']
    out += ['int main() {'] + [f'    exportcheck::Use({f});' for f in used_functions]
    out += ['    return 0;', '}', '']
    return '\n'.join(out), len(used_functions), len(skipped)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    text, used, skipped = generate(sys.argv[1])
    with open(sys.argv[2], 'w') as output:
        output.write(text)
    print(f'{sys.argv[2]}: {used} uses, {skipped} declarations skipped')


if __name__ == '__main__':
    main()
