// Tests see the frame wired to the page modules as the studio window wires it.
import '../../src/modules/App/providers';
